#pragma once
#include <QDialog>

// After a successful tune: Save (4), Save and Reset (3, the default) or
// Continue without saving (2).
class CSaveResetTuneDLG : public QDialog {
  Q_OBJECT
public:
  static constexpr int kSave = 4;
  static constexpr int kSaveAndReset = 3;
  static constexpr int kContinue = 2;

  explicit CSaveResetTuneDLG(QWidget* parent = nullptr);
  void reject() override { done(kContinue); }
};
