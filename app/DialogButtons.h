#pragma once
class QBoxLayout;
class QDialog;
class QDialogButtonBox;
class QPushButton;
class QString;

// "OK" (IDOK) and "Cancel" (IDCANCEL), tied to the dialog's accept and reject.
QDialogButtonBox* OkCancelButtons(QDialog& dialog);
// A button in row that ends the dialog with result; name is its object name.
QPushButton* EndButton(QDialog& dialog, QBoxLayout& row, const char* name, const QString& text, int result);
// Enter in dialog presses button unless another push button holds the focus.
// button may still wait for its place in the dialog's layout.
void SetDefaultButton(QDialog& dialog, QPushButton& button);
