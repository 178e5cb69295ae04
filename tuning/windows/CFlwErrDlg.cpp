/*
 * Asks for one whole number within a limit and does not close on OK until it gets one. Ask runs
 * the dialog, accept checks the text and stores the number, and Ask then returns it or 0.
 */
#include "tuning/windows/CFlwErrDlg.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/CSingleLineEdit.h"
#include "app/DialogButtons.h"
#include "app/DialogUnits.h"
#include "platform/IQuestions.h"

CFlwErrDlg::CFlwErrDlg(int limit, QWidget* parent)
    : QDialog(parent), limit_(limit), text_(new QLabel(this)), edit_(new CSingleLineEdit(this)) {
  setWindowTitle(QStringLiteral("MAX FOLLOWING ERROR = 0"));
  text_->setObjectName(QStringLiteral("text"));
  text_->setText(QStringLiteral("Enter a value between 1 and %1").arg(limit_));
  edit_->setObjectName(QStringLiteral("value"));
  // The starting 0 is itself outside the allowed range, so OK is refused until the user types a
  // value.
  edit_->setText(QStringLiteral("0"));
  auto* group = new QGroupBox(QStringLiteral("Enter max following error"), this);
  auto* groupLayout = new QHBoxLayout(group);
  groupLayout->addWidget(edit_);
  QDialogButtonBox* buttons = OkCancelButtons(*this);
  SetDefaultButton(*this, *buttons->button(QDialogButtonBox::Ok));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text_);
  layout->addWidget(group);
  layout->addStretch();
  layout->addWidget(buttons);
  setFixedSize(DialogUnits(*this, 186, 95));
}

// 0 can stand for Cancel because accept never stores anything below 1.
int CFlwErrDlg::Ask() { return exec() == QDialog::Accepted ? static_cast<int>(value_) : 0; }

void CFlwErrDlg::accept() {
  bool ok = false;
  // Blanks around the number are dropped; an empty field, "5.5" or "12a" fails to convert. The
  // wide type lets a number too big for an int reach the range check. With a limit of 100, "100"
  // passes and "101" is refused.
  const long long typed = edit_->text().trimmed().toLongLong(&ok);
  if (!ok || typed < 1 || typed > limit_) {
    platform::ShowMessage("Please enter an integer between 1 and " + std::to_string(limit_) + ".", "Velantro32",
                          platform::Icon::Warning);
    edit_->setFocus();
    edit_->selectAll();
    return;
  }
  value_ = static_cast<unsigned>(typed);
  QDialog::accept();
}
