#pragma once
#include <QDialog>

#include "machines/CGuarded.h"

class CMachine;
class QLabel;
class QProgressBar;
class QPushButton;

// The modeless progress window of a program send or get: a "Program" and a
// "Parameters" bar and an "Abort" button. "Abort", Enter, Escape and the
// close box abort the operation; only the operation closes the window
// (Destroy), and the object deletes itself after.
class CSendProgramProgressDlg : public QDialog {
  Q_OBJECT
public:
  // Shown at once, both bars at 0.
  explicit CSendProgramProgressDlg(QWidget* parent = nullptr);

  void SetMachine(CMachine* machine);
  void SetCaption(bool getting);
  void DisableAbort(bool disable);
  void DisableParameters();
  void SetProgramProgress(int percent);
  void SetParameterProgress(int percent);
  void Destroy();

  void accept() override { Abort(); }
  void reject() override { Abort(); }

protected:
  void keyPressEvent(QKeyEvent* event) override;

private:
  void Abort();

  CGuarded<CMachine> machine_;
  QProgressBar* program_;
  QLabel* parametersLabel_;
  QProgressBar* parameters_;
  QPushButton* abort_;
};
