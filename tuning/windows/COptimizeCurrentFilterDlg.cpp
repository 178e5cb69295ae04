/*
 * Shows two progress bars that its caller drives through the progress interface. The time bar
 * advances by itself on a timer between StartTimeBar and StopTimeBar, while the step bar moves
 * once per StepBar call, within the range given by SetStepRange.
 */
#include "tuning/windows/COptimizeCurrentFilterDlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

COptimizeCurrentFilterDlg::COptimizeCurrentFilterDlg(QWidget* parent)
    : QDialog(parent), timeBar_(new QProgressBar(this)), stepBar_(new QProgressBar(this)), timer_(new QTimer(this)) {
  setWindowTitle("Optimizing Current Filter");
  timeBar_->setObjectName("id1435");
  stepBar_->setObjectName("id1434");
  for (QProgressBar* bar : {timeBar_, stepBar_}) {
    bar->setTextVisible(false);
    // A new bar holds -1, so without this the first step would only reach 0.
    bar->setValue(0);
  }
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel("Optimizing Filter", this), 0, 0);
  grid->addWidget(timeBar_, 0, 1);
  grid->addWidget(new QLabel("Sending New Filter", this), 1, 0);
  grid->addWidget(stepBar_, 1, 1);
  grid->setColumnMinimumWidth(1, 180);
  timer_->setObjectName("timeBarTimer");
  timer_->setInterval(kTickMs);
  // One tick per 100 ms fills the 115 steps in 11.5 seconds. After that the bar ignores higher
  // values and stays full until it is stopped.
  connect(timer_, &QTimer::timeout, this, [this] { timeBar_->setValue(timeBar_->value() + 1); });
}

void COptimizeCurrentFilterDlg::SetStepRange(int maximum) { stepBar_->setRange(0, maximum); }

void COptimizeCurrentFilterDlg::StartTimeBar() {
  timeBar_->setRange(0, kTimeBarEnd);
  timer_->start();
}

void COptimizeCurrentFilterDlg::StopTimeBar() {
  // Fills the bar even when the work ends early.
  timeBar_->setValue(kTimeBarEnd);
  timer_->stop();
}

void COptimizeCurrentFilterDlg::StepBar() { stepBar_->setValue(stepBar_->value() + 1); }

void COptimizeCurrentFilterDlg::Show() { show(); }
