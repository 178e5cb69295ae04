/*
 * Builds and drives a modeless window with two progress bars. The operation behind it attaches a
 * machine with SetMachine, feeds in percentages and ends the window with Destroy. The button, the
 * keys caught in keyPressEvent and the accept and reject overrides all meet in Abort, which passes
 * the request to the machine and leaves the window open.
 */
#include "document/windows/CSendProgramProgressDlg.h"

#include <algorithm>

#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/DialogUnits.h"
#include "machines/CMachine.h"

namespace {

QProgressBar* Bar(const char* name) {
  auto* bar = new QProgressBar;
  bar->setObjectName(QString::fromLatin1(name));
  bar->setRange(0, 100);
  bar->setValue(0);
  return bar;
}

// QProgressBar ignores a value outside its range, so an unclamped 104 would leave the bar where it
// stood; clamped, it shows 100.
void SetPercent(QProgressBar* bar, int percent) { bar->setValue(std::clamp(percent, 0, 100)); }

}  // namespace

CSendProgramProgressDlg::CSendProgramProgressDlg(QWidget* parent)
    : QDialog(parent), program_(Bar("id1402")), parametersLabel_(new QLabel(QStringLiteral("Parameters"))),
      parameters_(Bar("id1398")), abort_(new QPushButton(QStringLiteral("Abort"))) {
  setModal(false);
  SetCaption(false);
  parametersLabel_->setObjectName(QStringLiteral("id1445"));
  abort_->setObjectName(QStringLiteral("id1044"));
  abort_->setAutoDefault(false);
  connect(abort_, &QPushButton::clicked, this, &CSendProgramProgressDlg::Abort);
  auto* bars = new QFormLayout;
  bars->addRow(QStringLiteral("Program"), program_);
  bars->addRow(parametersLabel_, parameters_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(bars);
  layout->addWidget(abort_, 0, Qt::AlignHCenter);
  setMinimumWidth(DialogUnits(*this, 200, 0).width());
  show();
}

void CSendProgramProgressDlg::SetCaption(bool getting) {
  setWindowTitle(getting ? QStringLiteral("Getting program") : QStringLiteral("Sending program"));
}

void CSendProgramProgressDlg::DisableAbort(bool disable) { abort_->setEnabled(!disable); }

void CSendProgramProgressDlg::DisableParameters() {
  parametersLabel_->setEnabled(false);
  parameters_->setEnabled(false);
}

void CSendProgramProgressDlg::SetProgramProgress(int percent) { SetPercent(program_, percent); }

void CSendProgramProgressDlg::SetParameterProgress(int percent) { SetPercent(parameters_, percent); }

void CSendProgramProgressDlg::SetMachine(CMachine* machine) { machine_ = machine; }

void CSendProgramProgressDlg::Destroy() {
  // Let go first, so that an Abort arriving before the deferred deletion finds no machine.
  machine_.reset();
  hide();
  deleteLater();
}

// QDialog answers Enter by clicking the default button. With autoDefault off there is none here,
// so Enter needs its own case.
void CSendProgramProgressDlg::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape: Abort(); return;
    default: QDialog::keyPressEvent(event);
  }
}

void CSendProgramProgressDlg::Abort() {
  // With no machine attached the request is dropped.
  if (CMachine* machine = machine_.get()) machine->Abort();
}
