/*
 * Builds a small progress window that shows itself from its constructor, is fed line numbers
 * through SetLine, and ends with Destroy.
 */
#include "document/windows/CDlgGetProgram.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/DialogUnits.h"

CDlgGetProgram::CDlgGetProgram(QWidget* parent) : QDialog(parent), line_(new QLabel) {
  setModal(false);
  setWindowTitle(QStringLiteral("Getting Program..."));
  line_->setObjectName(QStringLiteral("line"));
  line_->setAlignment(Qt::AlignCenter);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(line_);
  setMinimumWidth(DialogUnits(*this, 120, 0).width());
  SetLine(0);
  show();
}

void CDlgGetProgram::SetLine(int line) { line_->setText(QStringLiteral("Controller line %1").arg(line)); }

// Deletion waits for the event loop; callers must drop their pointer after this call.
void CDlgGetProgram::Destroy() {
  hide();
  deleteLater();
}
