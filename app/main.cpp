/*
 * Starts the application; the two factories are locals of main, so the pointers handed out in the
 * callback stay valid for as long as Run lasts.
 */
#include "app/CMainFrame.h"
#include "app/CQVApp.h"
#include "document/CDocumentManager.h"
#include "document/CQVDoc.h"
#include "setup/CSetupSheetFactory.h"
#include "tuning/CProfileWindowMaker.h"

int main(int argc, char** argv) {
  CSetupSheetFactory sheets;
  CProfileWindowMaker profileWindows;
  return CQVApp::Run(argc, argv, [&sheets, &profileWindows](CMainFrame& frame) {
    frame.SetParameterSheetFactory(&sheets);
    frame.SetProfileWindowMaker(&profileWindows);
    CQVDoc::SetSheetMaker(&sheets);
    return std::make_unique<CDocumentManager>(&frame);
  });
}
