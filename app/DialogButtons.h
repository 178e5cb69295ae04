#pragma once
class QDialog;
class QDialogButtonBox;

// "OK" (IDOK) and "Cancel" (IDCANCEL), tied to the dialog's accept and reject.
QDialogButtonBox* OkCancelButtons(QDialog& dialog);
