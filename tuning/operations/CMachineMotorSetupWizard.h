#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "machines/CMachine.h"

class CMachineOptimizeCurrentFilter;
class CParameters;
class IMotorSetupWizardSheet;

// Commissions a KDV2x motor: sends the pole count, currents and encoder
// resolution, runs the motor test until it asks for no more corrections,
// then optimises the current filter on a copy of the command list.
class CMachineMotorSetupWizard : public CMachine {
public:
  CMachineMotorSetupWizard(CControllerBus* bus, std::uint8_t address, IMotorSetupWizardSheet* sheet);
  ~CMachineMotorSetupWizard() override;

  void Start() override;
  void OnAnswer(const std::string& answer, const std::string& value) override;
  bool OnPartAnswer(const std::string&) override { return false; }
  // An error reply, a time-out or a refused command: said, and the basics again.
  void OnTimeout(const std::string&) override;
  void OnAbort() override;

  // Detects a KDV2xx at the address first; pulses 0: PR is not sent.
  void SetBasics(std::uint8_t poles, float meanCurrent, float peakCurrent, int pulses);
  void StartCurrentFilterStep();

  // The commands, each ended by CR, that a motor test answer asks for;
  // empty when the pass found everything as set. Nothing when a value, or
  // the pulses rounded, does not fit 32 bits: refused then holds that line.
  static std::optional<std::string> Corrections(const std::string& answer, std::string* refused = nullptr);
  static constexpr int kMaxPasses = 5;

  int GetState() const { return m_nState; }

private:
  void Send(const std::string& text, int next);
  void Go(int next);
  void Detected();
  std::string NotDetected() const;
  // False when the answer holds no number within 0..highest: an error reply
  // to the command, said, and the basics again.
  bool TakeSetting(const std::string& answer, const std::string& value, const char* command, int highest,
                   int& setting);
  void ParseMotorTest(const std::string& answer);
  void SendNextCorrection();
  void StartOptimization();
  void Finish();
  void StopOptimization();
  void Fail(const std::string& text);

  int m_nState = 0;
  std::uint8_t m_nPoles = 0;
  float m_fMeanCurrent = 0;
  float m_fPeakCurrent = 0;
  int m_nPulses = 0;
  std::string m_sCorrections;
  IMotorSetupWizardSheet* m_pSheet;
  int m_nPasses = 0;
  CGuarded<CMachineOptimizeCurrentFilter> m_pOptimization;  // deletes itself
  int m_nBandwidthIndex = 0;
  std::uint8_t m_nPwm = 0;
  std::unique_ptr<CParameters> m_pCopy;
};
