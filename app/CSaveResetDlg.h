#pragma once
#include <cstdint>

#include <QDialog>

class QLabel;

// The modal question after parameters were written: save them in the
// controller, save and reset it, or go on without either.
class CSaveResetDlg : public QDialog {
  Q_OBJECT
public:
  // exec() gives these, or Rejected for "Continue (No Action)", Escape and the close box.
  static constexpr int kSaveAndReset = 3;
  static constexpr int kSave = 4;

  explicit CSaveResetDlg(QWidget* parent = nullptr);

  // vital: the controller must restart for the changes to take effect.
  void SetVital(std::uint8_t vital);

private:
  QLabel* text_;
};
