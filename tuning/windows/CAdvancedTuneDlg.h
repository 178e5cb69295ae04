#pragma once
#include <array>

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QRadioButton;

// "Advanced Settings" of the auto-tune: the filter gear factor VFACTOR, or
// its automatic calculation.
class CAdvancedTuneDlg : public QDialog {
  Q_OBJECT
public:
  CAdvancedTuneDlg(int vfactor, bool automatic, QWidget* parent = nullptr);

  int Vfactor() const { return vfactor_; }
  bool Automatic() const { return automatic_; }

  // The radio for a factor: the halvings of vfactor / 16 down to 1 (256 -> 4, 0 -> 0).
  static int IndexOf(int vfactor);

  void accept() override;

private:
  void ApplyAutomatic();

  int vfactor_;
  bool automatic_;
  QGroupBox* group_;
  std::array<QRadioButton*, 5> radios_{};
  QCheckBox* auto_;
};
