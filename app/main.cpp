#include "app/CMainFrame.h"
#include "app/CQVApp.h"
#include "document/CDocumentManager.h"
#include "document/CQVDoc.h"
#include "setup/CKDV20Proppage2.h"
#include "setup/CSetupSheetFactory.h"
#include "tuning/CCurrentFilterWindows.h"

int main(int argc, char** argv) {
  CSetupSheetFactory sheets;
  std::unique_ptr<CCurrentFilterWindows> filterWindows;
  return CQVApp::Run(argc, argv, [&](CMainFrame& frame) {
    frame.SetParameterSheetFactory(&sheets);
    CQVDoc::SetSheetMaker(&sheets);
    filterWindows = std::make_unique<CCurrentFilterWindows>(&frame);
    CKDV20Proppage2::SetCurrentFilterWindows(filterWindows.get());
    return std::make_unique<CDocumentManager>(&frame);
  });
}
