/*
 * Asks for one command and returns it through Command as the field holds it. CDlgPollList reads it
 * once the dialog is accepted, and does the trimming, the upper-casing and the check for
 * duplicates itself.
 */
#include "app/CDlgPollListAdd.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/CSingleLineEdit.h"
#include "app/DialogButtons.h"

CDlgPollListAdd::CDlgPollListAdd(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Add command");
  command_ = new CSingleLineEdit(this);
  command_->setObjectName("id1446");
  auto* label = new QLabel("Command:", this);
  label->setBuddy(command_);
  QDialogButtonBox* buttons = OkCancelButtons(*this);
  // Own texts give the buttons the access keys O and C.
  buttons->button(QDialogButtonBox::Ok)->setText("&OK");
  buttons->button(QDialogButtonBox::Cancel)->setText("&Cancel");
  auto* row = new QHBoxLayout;
  row->addWidget(label);
  row->addWidget(command_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addWidget(buttons);
  command_->setFocus();
}

QString CDlgPollListAdd::Command() const { return command_->text(); }
