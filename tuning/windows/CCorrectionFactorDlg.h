#pragma once
#include <array>

#include <QDialog>

class QRadioButton;

// "Filter Correction-factor": the filter-overflow correction as one of five
// radio buttons, preset from a percentage.
class CCorrectionFactorDlg : public QDialog {
  Q_OBJECT
public:
  CCorrectionFactorDlg(QWidget* parent, float percentage);

  // The radio of a percentage cut to a whole number: 0, 25, 50 and 75 their
  // own, anything else "1.0".
  static int IndexOf(float percentage);
  // The radio chosen on OK; -1 before.
  int RadioIndex() const { return radioIndex_; }

  void accept() override;

private:
  int radioIndex_ = -1;
  std::array<QRadioButton*, 5> radios_{};
};
