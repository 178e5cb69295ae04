/*
 * Each question is a dialog on the stack, and exec() holds the caller until it is answered.
 */
#include "app/CParameterWriteDialogs.h"

#include "app/CParametersErrorDialog.h"
#include "app/CSaveResetDlg.h"

// AskSaveReset hands back the dialog's exec() result unconverted, so both sets of codes must stay
// equal.
static_assert(CSaveResetDlg::kSave == IParameterWriteDialogs::kSave);
static_assert(CSaveResetDlg::kSaveAndReset == IParameterWriteDialogs::kSaveAndReset);

CParameterWriteDialogs::CParameterWriteDialogs(QWidget* parent) : parent_(parent) {}

void CParameterWriteDialogs::ShowNotSet(const std::string& title, const std::vector<Row>& rows) {
  CParametersErrorDialog dialog(parent_);
  dialog.SetTitle(title);
  for (const Row& row : rows) dialog.AddRow(row.command, row.message);
  dialog.exec();
}

int CParameterWriteDialogs::AskSaveReset(bool vital) {
  CSaveResetDlg dialog(parent_);
  dialog.SetVital(vital ? 1 : 0);
  return dialog.exec();
}
