#pragma once
#include <QDialog>

#include "app/CBusy.h"
#include "tuning/operations/IProfileProgress.h"

class QProgressBar;

// "Please wait while profiling...": preparing (one step per command),
// profiling and receiving. No buttons; Enter and Esc do nothing.
class CProfileProgressDlg : public QDialog, public CBusy, public IProfileProgress {
  Q_OBJECT
public:
  static constexpr int kPreparingSteps = 17;

  // Hidden, over parent.
  explicit CProfileProgressDlg(QWidget* parent);

  void ResetBars() override;
  void StepPreparing() override;
  void SetProfiling(int percent) override;
  void SetReceiving(int percent) override;
  void Show() override;
  void Hide() override;
  void SetBusy(bool appStarting) override { CBusy::SetBusy(appStarting); }
  void ClearBusy(bool appStarting) override { CBusy::ClearBusy(appStarting); }

  QProgressBar* Preparing() const { return preparing_; }
  QProgressBar* Profiling() const { return profiling_; }
  QProgressBar* Receiving() const { return receiving_; }

  void accept() override {}
  void reject() override {}

private:
  QProgressBar* AddRow(const QString& text, int top, int maximum, const char* name);

  QProgressBar* preparing_;
  QProgressBar* profiling_;
  QProgressBar* receiving_;
};
