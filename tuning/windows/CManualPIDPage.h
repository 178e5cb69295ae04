#pragma once
#include <array>

#include "setup/windows/CKDV20PageBase.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSlider;

// The PID tuning page of the KDV20 sheet: the gains and the sample time by
// hand, each slider move sent at once online, the PID filter switched on and
// off, and the mode, run and reset buttons to watch the effect.
class CManualPIDPage : public CKDV20PageBase {
  Q_OBJECT
public:
  static constexpr int kSlot = 8;
  static constexpr int kCommandPage = 9;
  static constexpr int kPidBox = 1396;
  static constexpr int kPidElement = 14;

  explicit CManualPIDPage(QWidget* parent = nullptr);

  void OnParameter(CParameter* parameter) override;

protected:
  void FillControls() override;
  void EnableControls(bool enable) override;

private:
  struct Gain {
    const char* name;
    int slider;
    int edit;
    int minimum;
    int maximum;
    float value;
    QSlider* control = nullptr;
    QLineEdit* shown = nullptr;
  };

  void Build();
  QWidget* BuildButtons();
  QWidget* BuildGains();
  void Moved(Gain& gain);
  void ShowValues();
  void BoxClicked();
  void ShowBox();
  void Command(int id);

  std::array<Gain, 5> gains_;
  QCheckBox* pidBox_ = nullptr;
  std::array<QPushButton*, 5> buttons_{};
  // A parameter the page does not know stops the controls from being enabled once.
  bool fillStopped_ = false;
};
