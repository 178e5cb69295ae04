#include "app/CMainFrame.h"
#include "app/CQVApp.h"
#include "document/CDocumentManager.h"
#include "document/CQVDoc.h"
#include "setup/CKDV20PageBase.h"
#include "setup/CMotorSetupWizardSheet.h"
#include "setup/CSetupSheetFactory.h"
#include "setup/KDV20Pages.h"
#include "tuning/CAutoTuneDialogs.h"
#include "tuning/CCurrentFilterWindows.h"
#include "tuning/CProfileWindowMaker.h"
#include "tuning/DolvimarSheetMaker.h"
#include "tuning/KDV20TuningPages.h"

int main(int argc, char** argv) {
  CSetupSheetFactory sheets;
  CProfileWindowMaker profileWindows;
  SetKDV20TuningPageMaker(CreateKDV20TuningPage);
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
