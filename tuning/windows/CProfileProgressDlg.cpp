/*
 * Shows the progress of a profiling run in three bars, one below the other. The caller resets the
 * bars, steps the first and sets the other two in percent. It shows and hides the window itself,
 * which is not modal and so does not block the rest of the program.
 */
#include "tuning/windows/CProfileProgressDlg.h"

#include <algorithm>

#include <QLabel>
#include <QProgressBar>

#include "app/DialogUnits.h"

CProfileProgressDlg::CProfileProgressDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), CBusy(this) {
  setWindowTitle(QStringLiteral("Please wait while profiling..."));
  setModal(false);
  preparing_ = AddRow(QStringLiteral("Preparing to profile..."), 7, kPreparingSteps, "preparing");
  profiling_ = AddRow(QStringLiteral("Profiling..."), 31, 100, "profiling");
  receiving_ = AddRow(QStringLiteral("Receiving profile data..."), 55, 100, "receiving");
  // Sizes are in dialog units: the last row starts at 55 and is 14 high, and a margin of 7 gives
  // 76.
  setFixedSize(DialogUnits(*this, 191, 76));
}

QProgressBar* CProfileProgressDlg::AddRow(const QString& text, int top, int maximum, const char* name) {
  auto* label = new QLabel(text, this);
  label->setGeometry(QRect(QPoint(DialogUnits(*this, 7, top).width(), DialogUnits(*this, 7, top).height()),
                           DialogUnits(*this, 84, 14)));
  auto* bar = new QProgressBar(this);
  bar->setObjectName(QString::fromLatin1(name));
  bar->setRange(0, maximum);
  bar->setValue(0);
  bar->setTextVisible(false);
  // DialogUnits returns a size, so its width and height serve as the x and y of the bar.
  const QSize at = DialogUnits(*this, 92, top);
  bar->setGeometry(QRect(QPoint(at.width(), at.height()), DialogUnits(*this, 94, 14)));
  return bar;
}

void CProfileProgressDlg::ResetBars() {
  for (QProgressBar* bar : {preparing_, profiling_, receiving_}) bar->setValue(0);
}

// Steps beyond the seventeenth leave the bar full.
void CProfileProgressDlg::StepPreparing() { preparing_->setValue(std::min(preparing_->value() + 1, kPreparingSteps)); }

// The bar ignores a value outside its range, so 104 is cut to 100 instead of leaving the old value
// standing.
void CProfileProgressDlg::SetProfiling(int percent) { profiling_->setValue(std::clamp(percent, 0, 100)); }

void CProfileProgressDlg::SetReceiving(int percent) { receiving_->setValue(std::clamp(percent, 0, 100)); }

void CProfileProgressDlg::Show() {
  // Centres the window on its parent: a parent centre of (500, 400) and an own centre of (150, 60)
  // put the corner at (350, 340).
  if (parentWidget()) move(parentWidget()->geometry().center() - rect().center());
  show();
}

void CProfileProgressDlg::Hide() { hide(); }
