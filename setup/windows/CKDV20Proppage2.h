#pragma once
#include "machines/CGuarded.h"
#include "setup/windows/CKDV20PageBase.h"
#include "tuning/operations/ICurrentFilterWindows.h"

class CKDV20Binder;
class CMachineOptimizeCurrentFilter;
class QComboBox;
class QPushButton;
class QRadioButton;

// The Basic Parameters page of the KDV20 sheet: commutation, Hall elements,
// encoder, motor, current filter with its PWM frequency and optimisation,
// and the initialisation with its mixed-field values.
class CKDV20Proppage2 : public CKDV20PageBase, public ICurrentFilterPage {
  Q_OBJECT
public:
  static constexpr int kSlot = 2;
  static constexpr int kCommandPage = 2;
  static constexpr int kPwm20 = 1107;
  static constexpr int kPwm5 = 1108;
  static constexpr int kBandwidth = 1433;
  static constexpr int kOptimize = 1432;
  static constexpr int kSetup = 1434;

  explicit CKDV20Proppage2(QWidget* parent = nullptr);
  ~CKDV20Proppage2() override;

  void AttachParameters(CParameters* set, IKDV20Sheet* sheet) override;
  void OnParameter(CParameter* parameter) override;
  void OnOptimizeCurrentFilterDone() override;

  bool IsOptimizing() const { return static_cast<bool>(optimizing_); }

protected:
  void FillControls() override;
  void EnableControls(bool enable) override;
  void EndOwnOperations() override;

private:
  void Build();
  QWidget* BuildCommutation();
  QWidget* BuildHall();
  QWidget* BuildEncoding();
  QWidget* BuildMotor();
  QWidget* BuildCurrentFilter();
  QWidget* BuildInitialization();
  QWidget* BuildWarning();
  void Changed(CParameter* parameter);
  void ShowPwm();
  void PwmClicked(bool fiveKHz);
  void RefillBandwidth();
  void EnableSetup();
  void Optimize();
  void EndOptimize();
  // What the optimisation took from the sheet: its input and the busy cursor.
  void GiveBackSheet();
  void EditMixedField();

  CKDV20Binder* binder_;
  QRadioButton* pwm20_ = nullptr;
  QRadioButton* pwm5_ = nullptr;
  QPushButton* optimize_ = nullptr;
  QPushButton* setup_ = nullptr;
  CGuarded<CMachineOptimizeCurrentFilter> optimizing_;  // deletes itself
};
