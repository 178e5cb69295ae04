#pragma once
#include <QDialog>

#include "tuning/operations/ICurrentFilterWindows.h"

class QProgressBar;
class QTimer;

// "Optimizing Current Filter": the time bar runs while the controller tests,
// the step bar counts the sends. It has no buttons, and Enter and Esc do nothing.
class COptimizeCurrentFilterDlg : public QDialog, public ICurrentFilterProgress {
  Q_OBJECT
public:
  static constexpr int kTimeBarEnd = 115;
  static constexpr int kTickMs = 100;

  explicit COptimizeCurrentFilterDlg(QWidget* parent);

  void SetStepRange(int maximum) override;
  void StartTimeBar() override;
  void StopTimeBar() override;
  void StepBar() override;
  void Show() override;

  void accept() override {}
  void reject() override {}

private:
  QProgressBar* timeBar_;
  QProgressBar* stepBar_;
  QTimer* timer_;
};
