#pragma once
#include <QDialog>

class QLabel;

// The small modeless "Getting Program..." window that counts the listing's
// lines. Enter, Escape and the close box do nothing; only the operation
// closes it (Destroy), and the object deletes itself after.
class CDlgGetProgram : public QDialog {
  Q_OBJECT
public:
  // Shown at once, at line 0.
  explicit CDlgGetProgram(QWidget* parent = nullptr);

  void SetLine(int line);
  void Destroy();

  void accept() override {}
  void reject() override {}

private:
  QLabel* line_;
};
