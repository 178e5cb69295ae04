#pragma once
#include <string>

#include "machines/CGuarded.h"
#include "machines/ITQx3xMainPage.h"
#include "setup/windows/CKDV20PageBase.h"

class CKDV20Binder;
class CMachineTQx3xGetFirmWare;
class COnlineEdit;
class QLabel;
class QPushButton;

// The Main page of the TQx3x sheet: profile, analogue values, counters and
// the digital inputs and outputs. Online its read begins with the firmware
// text, and while shown it polls the values that the command list tags for
// it live. Set Defaults resets the controller to its defaults.
class CDlgTQx3xMainPage : public CKDV20PageBase, public ITQx3xMainPage {
  Q_OBJECT
public:
  static constexpr int kSlot = 1;
  static constexpr int kCommandPage = 1;
  static constexpr int kPollTag = 100;
  // Between starting the firmware read and the page read.
  static constexpr unsigned kPauseMs = 100;
  static constexpr int kFirmware = 1520;
  static constexpr int kSetDefaults = 1579;

  explicit CDlgTQx3xMainPage(QWidget* parent = nullptr);
  ~CDlgTQx3xMainPage() override;

  void AttachParameters(CParameters* set, IKDV20Sheet* sheet) override;
  void Refresh(bool skipProgramCheck) override;
  void OnParameter(CParameter* parameter) override;

  // ITQx3xMainPage
  void SetFirmwareText(const std::string& text) override;

  void OnSetDefaults();
  // The warning that these pages change working values only, with its icon.
  static QWidget* MakeWarning(QWidget* parent);
  bool IsReadingFirmware() const { return static_cast<bool>(firmware_); }

protected:
  void ShowTheSet() override;
  void FillControls() override;
  void ShowAgain(const CParameter& parameter) override { Show(parameter); }
  void EnableControls(bool enable) override;
  void EndOwnOperations() override;

private:
  QWidget* BuildProfile();
  QWidget* BuildAnalogue();
  QWidget* BuildCounters();
  QWidget* BuildUserIo();
  COnlineEdit* AddReadOnly(int id);
  // A value the controller did not give shows blank.
  void Show(const CParameter& parameter);
  void ShowPairs(const CParameter& parameter);

  CKDV20Binder* binder_;
  CGuarded<CMachineTQx3xGetFirmWare> firmware_;
  QLabel* firmwareText_ = nullptr;
  QPushButton* setDefaults_ = nullptr;
  std::vector<COnlineEdit*> readOnly_;
};
