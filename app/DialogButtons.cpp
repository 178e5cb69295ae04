#include "app/DialogButtons.h"

#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

QDialogButtonBox* OkCancelButtons(QDialog& dialog) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  buttons->button(QDialogButtonBox::Ok)->setObjectName("IDOK");
  buttons->button(QDialogButtonBox::Cancel)->setObjectName("IDCANCEL");
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  return buttons;
}

QPushButton* EndButton(QDialog& dialog, QBoxLayout& row, const char* name, const QString& text, int result) {
  auto* push = new QPushButton(text, &dialog);
  push->setObjectName(name);
  QObject::connect(push, &QPushButton::clicked, &dialog, [&dialog, result] { dialog.done(result); });
  row.addWidget(push);
  return push;
}

void SetDefaultButton(QDialog& dialog, QPushButton& button) {
  // The dialog takes a default for its own only from a button already inside
  // it; else the first push button to hold the focus becomes the one that
  // Enter goes back to once the focus moves on, Cancel as often as not.
  QWidget* outermost = &button;
  while (outermost->parentWidget() && outermost != &dialog) outermost = outermost->parentWidget();
  if (outermost != &dialog) outermost->setParent(&dialog);
  button.setDefault(false);
  button.setDefault(true);
}
