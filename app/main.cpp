#include "app/CMainFrame.h"
#include "app/CQVApp.h"
#include "document/CDocumentManager.h"
#include "document/CQVDoc.h"
#include "setup/CSetupSheetFactory.h"

int main(int argc, char** argv) {
  CSetupSheetFactory sheets;
  return CQVApp::Run(argc, argv, [&sheets](CMainFrame& frame) {
    frame.SetParameterSheetFactory(&sheets);
    CQVDoc::SetSheetMaker(&sheets);
    return std::make_unique<CDocumentManager>(&frame);
  });
}
