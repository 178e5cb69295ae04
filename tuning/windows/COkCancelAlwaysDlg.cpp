/*
 * Asks a question whose text the caller sets, and ends with 1, 2 or 3. Callers must compare the
 * number, because Always is not QDialog::Accepted; Esc and closing the window give 2, like Cancel.
 */
#include "tuning/windows/COkCancelAlwaysDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/DialogButtons.h"

COkCancelAlwaysDlg::COkCancelAlwaysDlg(QWidget* parent) : QDialog(parent), text_(new QLabel(this)) {
  setWindowTitle("Dialog");
  text_->setObjectName("id1190");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text_);
  auto* row = new QHBoxLayout;
  EndButton(*this, *row, "IDOK", "OK", kOk);
  EndButton(*this, *row, "IDCANCEL", "Cancel", kCancel);
  SetDefaultButton(*this, *EndButton(*this, *row, "id1189", "&Always", kAlways));
  layout->addLayout(row);
}

void COkCancelAlwaysDlg::SetText(const QString& text) { text_->setText(text); }
