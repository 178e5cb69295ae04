/*
 * Puts up a question with an icon and three buttons, each of which ends the dialog through done
 * with its own result code, the value exec returns.
 */
#include "document/windows/CGetOrKeepDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

CGetOrKeepDlg::CGetOrKeepDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Save Program"));
  auto* text = new QLabel(QStringLiteral("             Get Setup from controller? \n\n                                 or "
                                         "\n\n     keep the current setup of the program?"));
  auto* icon = new QLabel;
  const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, this).pixmap(iconSize));
  icon->setAlignment(Qt::AlignTop);

  struct Button {
    const char* name;
    const char* text;
    int result;
  };
  // None of these codes equals QDialog::Accepted, so a caller must compare the result with the
  // class's constants.
  const Button buttons[] = {
      {"id1142", "&Get Setup", kGetSetup}, {"id1141", "&Keep Setup", kKeepSetup}, {"id1143", "&Cancel", kCancel}};
  auto* row = new QHBoxLayout;
  row->addStretch();
  for (const Button& b : buttons) {
    auto* push = new QPushButton(QString::fromLatin1(b.text));
    push->setObjectName(QString::fromLatin1(b.name));
    // Copied for the lambda: b refers to a local array that is gone by the time a button is
    // clicked.
    const int result = b.result;
    connect(push, &QPushButton::clicked, this, [this, result] { done(result); });
    row->addWidget(push);
  }
  auto* message = new QHBoxLayout;
  message->addWidget(icon);
  message->addWidget(text, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(message);
  layout->addLayout(row);
}
