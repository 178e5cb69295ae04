#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "setup/windows/CKDV20PageBase.h"

class CKDV20Binder;
class COnlineEdit;
class QLineEdit;

// The Main Parameters page of the KDV20 sheet: modes, address, formats,
// limits, profile and the digital port; while online and shown it polls the
// values that the command list tags for it live.
class CKDV20Proppage1 : public CKDV20PageBase {
  Q_OBJECT
public:
  static constexpr int kSlot = 1;
  static constexpr int kCommandPage = 1;
  static constexpr int kPollTag = 100;

  explicit CKDV20Proppage1(QWidget* parent = nullptr);
  ~CKDV20Proppage1() override;

  void AttachParameters(CParameters* set, IKDV20Sheet* sheet) override;
  void OnParameter(CParameter* parameter) override;

  void ShowAddress(std::uint8_t address);
  // The address may have changed meanwhile.
  void ResumePoll() override;

  // A controller address as typed: 0..255, else nothing.
  static std::optional<std::uint8_t> ParseAddress(const std::string& text);

protected:
  void ShowTheSet() override;
  void FillControls() override;
  void EnableControls(bool enable) override;

private:
  void Build();
  QWidget* BuildTop();
  QWidget* BuildModes();
  QWidget* BuildFormats();
  QWidget* BuildGearAndLimits();
  QWidget* BuildProfileAndLoad();
  QWidget* BuildPort();
  void AddressEdited();
  void AddressStepped(bool up);
  void ChangeAddress(int address);
  void DescriptionEdited();

  CKDV20Binder* binder_;
  COnlineEdit* address_ = nullptr;
  QLineEdit* description_ = nullptr;
};
