/*
 * Joins two roles in one window class: the sheet reaches it through CKDV20PageBase, and a running
 * tune through ITunePage. The settings, the kept samples and the pointer to the run are all
 * members here, so Start can pass the page itself to the operation.
 */
#pragma once
#include <array>
#include <memory>
#include <string>

#include "machines/CGuarded.h"
#include "setup/windows/CKDV20PageBase.h"
#include "tuning/windows/CAutoTuneDialogs.h"
#include "tuning/operations/ITunePage.h"

class CCurrentFilterStarter;
class CMachineAutoTune;
class COnlineEdit;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSlider;

// The Auto Tuning page of the KDV20 sheet: the motor data the tune needs,
// the filter speed, direction, prefilter and current-filter option, the
// tune and its recalculation, and the last two status lines of a run.
class CTuneProppage : public CKDV20PageBase, public ITunePage {
  Q_OBJECT
public:
  static constexpr int kSlot = 5;
  // Picks out this page's parameters in FillControls; it is a separate constant from kSlot, though
  // both are 5.
  static constexpr int kCommandPage = 5;
  static constexpr int kMaxVelocityTop = 32767;  // what its setting holds
  // Build turns these numbers into object names, so kTune is found as "id1074".
  enum ControlId {
    kMaxVelocity = 1061,
    kMaxTorque = 1134,
    kSampleTime = 1131,
    kPeakCurrent = 1129,
    kStatus = 1138,
    kSlider = 1093,
    kLevelText = 1097,
    kUsePrefilter = 1175,
    kCurrentFilter = 1436,
    kRecalculate = 1081,
    kAdvanced = 1044,
    kTune = 1074,
  };

  explicit CTuneProppage(QWidget* parent = nullptr);
  // The settings go back to the store as the page goes.
  ~CTuneProppage() override;

  void OnParameter(CParameter* parameter) override;

  // ITunePage
  void ShowStatus(const std::string& text) override;
  void KeepData(std::span<const float, kDataSize> data) override;
  void LoadData(std::span<float, kDataSize> data) override;
  void EnableControls(bool enable) override;

  bool IsTuning() const { return static_cast<bool>(tuning_); }
  int Vfactor() const { return vfactor_; }

protected:
  void FillControls() override;
  void EndOwnOperations() override;

private:
  void Build();
  QWidget* BuildSpeed();
  QWidget* BuildValues();
  QWidget* BuildDirection();
  QWidget* BuildPrefilter();
  QWidget* BuildButtons();
  void LoadSettings();
  void SaveSettings() const;
  void ShowEditText(COnlineEdit* edit, const std::string& text);
  void MotorValueEdited(COnlineEdit* edit, const char* name);
  void MaxVelocityEdited();
  void DirectionClicked(int direction);
  void ShowDirection();
  void SliderMoved(int position);
  void RecalcCheck();
  void Tune();
  void Recalculate();
  void Advanced();
  void Start(int testTorque, bool recalculate, bool currentFilter);
  void EndTune();

  // The index is the button's id in speedGroup_; add 1 for its label and stored setting.
  std::array<QAbstractButton*, 10> speeds_{};
  // The index is the value of TDIR.
  std::array<QAbstractButton*, 3> directions_{};
  COnlineEdit* maxVelocity_ = nullptr;
  QString maxVelocityKept_;  // the last number the field took
  COnlineEdit* maxTorque_ = nullptr;
  COnlineEdit* sampleTime_ = nullptr;
  COnlineEdit* peakCurrent_ = nullptr;
  QPlainTextEdit* status_ = nullptr;
  QSlider* slider_ = nullptr;
  QLabel* levelText_ = nullptr;
  QCheckBox* usePrefilter_ = nullptr;
  QCheckBox* currentFilter_ = nullptr;
  QPushButton* recalculate_ = nullptr;
  QPushButton* advanced_ = nullptr;
  QPushButton* tune_ = nullptr;
  QButtonGroup* speedGroup_ = nullptr;
  std::string statusLine_;
  std::string previousStatusLine_;
  int prefilterLevel_ = 50;
  int direction_ = 0;
  int vfactor_ = 256;
  bool autoVfactor_ = true;
  // Means something only while dataValid_ is true; element 1 is reused as the test torque of a
  // recalculation.
  std::array<float, kDataSize> keptData_{};
  bool dataValid_ = false;
  CAutoTuneDialogs dialogs_;
  // Null when no current-filter windows are installed. Its type is only forward declared here, so
  // the destructor has to stay in the .cpp file. Like dialogs_, it is declared before tuning_ and
  // so destroyed after it.
  std::unique_ptr<CCurrentFilterStarter> currentFilterStarter_;
  CGuarded<CMachineAutoTune> tuning_;  // deletes itself
};
