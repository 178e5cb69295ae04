/*
 * Builds a new dialog for each question, blocks until it closes and returns its end code
 * unchanged, so those codes must agree with the constants of IAutoTuneDialogs.
 */
#include "tuning/windows/CAutoTuneDialogs.h"

#include "tuning/windows/COkCancelAlwaysDlg.h"
#include "tuning/windows/CSaveResetTuneDLG.h"

int CAutoTuneDialogs::AskNextTest(const std::string& text) {
  COkCancelAlwaysDlg dialog(parent_);
  dialog.SetText(QString::fromStdString(text));
  return dialog.exec();
}

int CAutoTuneDialogs::AskSaveReset() { return CSaveResetTuneDLG(parent_).exec(); }
