/*
 * Starts the application and plugs the setup and tuning windows into it. Some makers can only be
 * built in the callback, because they need the frame; main still owns them, and only the document
 * manager is handed over to Run.
 */
#include "app/CMainFrame.h"
#include "app/CQVApp.h"
#include "document/windows/CDocumentManager.h"
#include "document/windows/CQVDoc.h"
#include "setup/windows/CKDV20PageBase.h"
#include "setup/windows/CMotorSetupWizardSheet.h"
#include "setup/windows/CSetupSheetFactory.h"
#include "setup/windows/KDV20Pages.h"
#include "tuning/windows/CAutoTuneDialogs.h"
#include "tuning/windows/CCurrentFilterWindows.h"
#include "tuning/windows/CProfileWindowMaker.h"
#include "tuning/windows/DolvimarSheetMaker.h"
#include "tuning/windows/KDV20TuningPages.h"

int main(int argc, char** argv) {
  CSetupSheetFactory sheets;
  CProfileWindowMaker profileWindows;
  SetKDV20TuningPageMaker(CreateKDV20TuningPage);
  // Declared out here and filled in the callback: the raw pointers installed there must outlive
  // the callback, which returns before the program's work is done.
  std::unique_ptr<CCurrentFilterWindows> filterWindows;
  std::unique_ptr<CAutoTuneDialogs> recipePrompts;
  return CQVApp::Run(argc, argv, [&](CMainFrame& frame) {
    frame.SetParameterSheetFactory(&sheets);
    frame.SetProfileWindowMaker(&profileWindows);
    CQVDoc::SetSheetMaker(&sheets);
    frame.SetMotorSetupWizardMaker([](CMainFrame& f) { return new CMotorSetupWizardSheet("Hello", &f, 0); });
    filterWindows = std::make_unique<CCurrentFilterWindows>(&frame);
    InstallCurrentFilterWindows(filterWindows.get());
    recipePrompts = std::make_unique<CAutoTuneDialogs>(&frame);
    frame.SetRecipeTuningPrompts(recipePrompts.get());
    frame.SetRecipeTuningSheetMaker(CreateDolvimarSheet);
    return std::make_unique<CDocumentManager>(&frame);
  });
}
