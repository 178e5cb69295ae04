#include "tuning/windows/DolvimarSheetMaker.h"

#include <memory>

#include "app/CMainFrame.h"
#include "tuning/windows/CDolvimarDialogs.h"
#include "tuning/windows/CKDV20DolvimarSheet.h"
#include "tuning/operations/CRecipeDesign.h"

IDolvimarSheet* CreateDolvimarSheet(IDolvimarOperation& operation, CMainFrame& frame) {
  // The dialogs open without a parent, as a wizard of its own would.
  static CDolvimarDialogs dialogs;
  const std::string programFolder = frame.GetAppFolder();
  auto makeDesign = [programFolder](IRecipeDesignPages& pages) {
    return std::make_unique<CRecipeDesign>(pages, programFolder);
  };
  return new CKDV20DolvimarSheet(operation, makeDesign, dialogs, &frame);
}
