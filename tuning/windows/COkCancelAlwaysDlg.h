#pragma once
#include <QDialog>

class QLabel;

// The prompt before a test: OK, Cancel, or Always (the default), which ends with 3.
class COkCancelAlwaysDlg : public QDialog {
  Q_OBJECT
public:
  static constexpr int kOk = 1;
  static constexpr int kCancel = 2;
  static constexpr int kAlways = 3;

  explicit COkCancelAlwaysDlg(QWidget* parent = nullptr);
  void SetText(const QString& text);
  void reject() override { done(kCancel); }

private:
  QLabel* text_;
};
