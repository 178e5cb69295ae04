/*
 * Asks for a line number in a text field, which is filled from m_nLine at each showing and written
 * back there only when accept finds a valid integer.
 */
#include "document/windows/CGotoLineDlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/CSingleLineEdit.h"
#include "app/DialogButtons.h"
#include "platform/IQuestions.h"

namespace {

// The message in accept spells this limit out, so the two must change together.
constexpr int kHighest = 1000000;

}  // namespace

CGotoLineDlg::CGotoLineDlg(QWidget* parent) : QDialog(parent), line_(new CSingleLineEdit) {
  setWindowTitle("Goto line");
  line_->setObjectName("id1374");
  auto* label = new QLabel("Line number:");
  label->setBuddy(line_);
  auto* row = new QHBoxLayout;
  row->addWidget(label);
  row->addWidget(line_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addWidget(OkCancelButtons(*this));
}

void CGotoLineDlg::showEvent(QShowEvent* event) {
  line_->setText(QString::number(m_nLine));
  line_->selectAll();
  line_->setFocus();
  QDialog::showEvent(event);
}

void CGotoLineDlg::accept() {
  bool isNumber = false;
  const int line = line_->text().trimmed().toInt(&isNumber);
  // An empty field or "12x" fails the conversion, -1 and 1000001 fail the range. The dialog then
  // stays open and m_nLine keeps its value.
  if (!isNumber || line < 0 || line > kHighest) {
    platform::ShowMessage("Please enter an integer between 0 and 1000000.", "Velantro32", platform::Icon::Warning);
    line_->selectAll();
    line_->setFocus();
    return;
  }
  m_nLine = line;
  QDialog::accept();
}
