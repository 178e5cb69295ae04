#pragma once
#include <QDialog>

class QLineEdit;
class QLabel;

// Asks for the following-error limit when the controller has none: a value
// in 1..limit.
class CFlwErrDlg : public QDialog {
  Q_OBJECT
public:
  explicit CFlwErrDlg(int limit, QWidget* parent = nullptr);

  // Modal: the value on OK, 0 on Cancel.
  int Ask();
  unsigned Value() const { return value_; }

  void accept() override;

private:
  int limit_;
  unsigned value_ = 0;
  QLabel* text_;
  QLineEdit* edit_;
};
