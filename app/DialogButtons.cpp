#include "app/DialogButtons.h"

#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

QDialogButtonBox* OkCancelButtons(QDialog& dialog) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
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
