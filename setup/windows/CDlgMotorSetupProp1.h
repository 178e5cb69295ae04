#pragma once
#include <QWidget>

class CMotorSetupWizardSheet;
class QLabel;
class QLineEdit;

// "Basics": the motor's mean and peak current, pole count and encoder
// resolution; the asterisked fields must be filled before Next.
class CDlgMotorSetupProp1 : public QWidget {
  Q_OBJECT
public:
  enum Id { kMeanCurrent = 1533, kPeakCurrent = 1326, kPoles = 1534, kPulses = 1043, kPeakHint = 1535 };

  explicit CDlgMotorSetupProp1(CMotorSetupWizardSheet* sheet);

  void OnSetActive();
  // Next: false keeps the page, having said why.
  bool OnKillActive();

  // The peak current that an empty CP stands for, "%.2f"; empty for none.
  static QString PeakHint(const QString& meanCurrent);

private:
  QLineEdit* AddEdit(int id);
  void OnMeanCurrentChanged();

  CMotorSetupWizardSheet* sheet_;
  QLineEdit* mean_ = nullptr;
  QLineEdit* peak_ = nullptr;
  QLineEdit* poles_ = nullptr;
  QLineEdit* pulses_ = nullptr;
  QLabel* hint_ = nullptr;
};
