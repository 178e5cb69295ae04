#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "machines/CMachine.h"
#include "tuning/operations/CDataIndexes.h"
#include "tuning/operations/ICurrentFilterWindows.h"

class CParameter;
class CParameters;

// Optimises the current-loop filter of a KDV2x controller: runs its
// current step test, hands the measurement and the recipe for the chosen
// bandwidth to the current-loop library in the "Kaldren2" folder, and
// sends the resulting VPAR and PPAR words, KPHASE and CGAIN.
class CMachineOptimizeCurrentFilter : public CMachine {
public:
  CMachineOptimizeCurrentFilter(CControllerBus* bus, std::uint8_t address, int bandwidthIndex, std::uint8_t pwm5kHz,
                                CParameters* parameters, CMachine* parent, ICurrentFilterWindows& windows);
  CMachineOptimizeCurrentFilter(CControllerBus* bus, std::uint8_t address, int bandwidthIndex, std::uint8_t pwm5kHz,
                                CParameters* parameters, ICurrentFilterPage* page, ICurrentFilterWindows& windows);
  ~CMachineOptimizeCurrentFilter() override;

  void Start() override;
  void OnAnswer(const std::string& answer, const std::string& value) override;
  bool OnPartAnswer(const std::string& line) override;
  void OnTimeout(const std::string& command) override;
  void OnParametersDeleted(CParameters* parameters) override;
  // A parent that goes first hears nothing more.

  // The recipe for a bandwidth index 0..4 and IntDiv 1 or 4; empty outside.
  static std::string RecipeName(int bandwidthIndex, int intDiv);
  // "ITune results:" and one line per set bit.
  static std::string ITuneResultText(std::uint16_t flags);
  static std::string WorkFolder();

  int GetState() const { return m_nState; }

private:
  CMachineOptimizeCurrentFilter(CControllerBus* bus, std::uint8_t address, int bandwidthIndex, std::uint8_t pwm5kHz,
                                CParameters* parameters, CMachine* parent, ICurrentFilterPage* page,
                                ICurrentFilterWindows& windows);
  void CheckMode(const std::string& answer, const std::string& value);
  void SendWord(int state);
  void RunTune();
  // The library run in the work folder, which is current only meanwhile.
  bool TuneInWorkFolder();
  // False, having said which file and why, when one cannot be written.
  bool WriteProjectFiles();
  bool ReadParams();
  void Bar(int next);
  void Send(const std::string& text, int next);
  void Sent(bool queued);
  void Go(int next);
  void Succeed();
  void End();

  int m_nState = 0;
  std::array<float, 8> m_afData{};
  std::uint8_t m_nLastIndex = 0;
  CDataIndexes m_came{1, 8};
  int m_nBandwidthIndex;
  int m_nIntDiv;
  std::array<std::int32_t, 9> m_anParams{};
  CParameters* m_pParameters;
  CParameter* m_pParameter = nullptr;
  std::unique_ptr<ICurrentFilterProgress> m_pDialog;
  ICurrentFilterPage* m_pPage = nullptr;
  int m_nOldMode = 0;
  CGuarded<CMachine> m_pParent;
  ICurrentFilterWindows& m_windows;
};
