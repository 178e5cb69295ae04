/*
 * Creates the progress dialog over the main window, handing its ownership to the caller, and
 * passes the tuning call straight to the library.
 */
#include "tuning/windows/CCurrentFilterWindows.h"

#include "libs/kaldren2/kaldren2.h"
#include "tuning/windows/COptimizeCurrentFilterDlg.h"

std::unique_ptr<ICurrentFilterProgress> CCurrentFilterWindows::CreateProgressWindow() {
  return std::make_unique<COptimizeCurrentFilterDlg>(mainWindow_);
}

std::uint16_t CCurrentFilterWindows::RunITune(std::int32_t intDiv) { return ITune(intDiv); }
