#pragma once
#include <QWidget>

class CKDV20DolvimarSheet;
class COnlineEdit;
class QComboBox;
class QRadioButton;

// Step 2 of the recipe-tuning wizard: the motor, encoder and controller
// settings the identification needs, and the recipe's user access and
// system order. The operation fills it while it is shown.
class CKDV20DolvimarPage2 : public QWidget {
  Q_OBJECT
public:
  enum Id {
    kPoles = 1133, kMaxVelocity = 1061, kUserAccess = 1249, kSystemOrder = 1248, kPulses = 1130,
    kPeakCurrent = 1129, kBandwidth = 1235, kPwm20 = 1289, kPwm5 = 1288, kNegative = 1233, kPositive = 1232,
    kBiDir = 1234
  };

  explicit CKDV20DolvimarPage2(CKDV20DolvimarSheet& sheet);

  void SetPoles(int poles);
  int GetPoles() const;
  void SetPulsesPerRev(int pulses);
  int GetPulsesPerRev() const;
  void SetPeakCurrent(float amperes);
  float GetPeakCurrent() const;
  // 4 for 5 kHz PWM, 1 for 20 kHz; the bandwidth list follows, keeping its position.
  void SetIntDiv(int intDiv);
  int GetIntDiv() const { return intDiv_; }
  void SetBandwidthIndex(int index);
  int GetBandwidthIndex() const;
  int GetBandwidthHz() const;
  // 0 negative, 1 positive, 2 both.
  void SetDirection(int direction);
  int GetDirection() const { return direction_; }
  void SetSystemOrder(int order);
  int GetSystemOrder() const;
  void SetUserAccess(int level);
  int GetUserAccess() const;
  void SetMaxVelocity(int velocity);
  // A field that reads 0 becomes 1 first.
  int GetMaxVelocity() const;

  void OnSetActive();
  // Refuses, with a message, a field that holds no number.
  bool OnKillActive();

private:
  COnlineEdit* AddEdit(int id);
  QRadioButton* AddRadio(int id, const char* text);

  CKDV20DolvimarSheet& sheet_;
  COnlineEdit* poles_;
  COnlineEdit* maxVelocity_;
  COnlineEdit* userAccess_;
  COnlineEdit* systemOrder_;
  COnlineEdit* pulses_;
  COnlineEdit* peakCurrent_;
  QComboBox* bandwidth_;
  QRadioButton* pwm20_;
  QRadioButton* pwm5_;
  QRadioButton* negative_;
  QRadioButton* positive_;
  QRadioButton* biDir_;
  int intDiv_ = 0;
  int direction_ = -1;
};
