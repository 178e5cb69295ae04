#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "machines/CGuarded.h"
#include "machines/CMachine.h"
#include "tuning/operations/CDataIndexes.h"
#include "tuning/operations/IDolvimarSheet.h"
#include "tuning/operations/IDolvimarOperation.h"

class CChildReport;
class CParameters;
class ICurrentFilterStarter;
class IDolvimarSheet;
class IRecipeTuningWindows;

// The controller side of the recipe-tuning wizard: checks the controller,
// opens the wizard and serves it until it closes. It exchanges the settings
// page's values on every step change, runs the identification tests (the
// current-filter optimisation first, as a child, when asked) and sends the
// designed filter.
class CMachineReceptTuning : public CMachine, public IDolvimarOperation {
public:
  static constexpr int kIdle = 0;
  static constexpr int kWaitForChild = 55;
  static constexpr std::size_t kRecordSize = 209;

  // currentFilter may be null when the option is never asked for.
  CMachineReceptTuning(CControllerBus* bus, std::uint8_t address, IRecipeTuningWindows& windows,
                       ICurrentFilterStarter* currentFilter);
  ~CMachineReceptTuning() override;

  void Start() override;
  void OnAnswer(const std::string& answer, const std::string& value) override;
  bool OnPartAnswer(const std::string& line) override;
  void OnTimeout(const std::string& command) override;
  // Ends now when idle; else at the next answer, or when the child ends.
  void Abort() override { CMachine::Abort(); }
  void OnAbort() override;

  void OnStepChanged(int step) override;
  void StartIdentification(bool fixedTorque, int torque1Percent, bool secondTorque, int torque2Percent,
                           bool useCurrentFilter, bool initialise) override;
  void SendParameters(const Params& params, float vfactorRatio, float sampleFactor, float sampleTime, bool sendPPAR,
                      bool sendVPAR, bool save) override;
  // The prompt before the next test; true to run it.
  bool ConfirmNextTest();

  int GetState() const { return m_nState; }
  IDolvimarSheet* Sheet() const { return m_pSheet.get(); }

private:
  void Step(const std::string& answer, const std::string& value);
  void Guard(const std::string& answer, const std::string& value);
  void CreateSheet();
  void ReadSetting(const std::string& answer, const std::string& value);
  void TakeVfactor(const std::string& answer, const std::string& value);
  void WriteSetting();
  void BeginIdentification();
  void SetUp();
  void StartCurrentFilter();
  void CurrentFilterDone();
  void CurrentFilterFailed();
  void ForgetChild();
  void TorqueTest();
  void TorqueAnswer(const std::string& answer, const std::string& value);
  void DataDone();
  void HandOver();
  void SendWord(bool position);
  void NextWord(bool position);

  void Send(const std::string& text, int next);
  // A bus operation's result: false ends as a time-out of what.
  void Sent(bool queued, const std::string& what);
  void Go(int next);
  // A cancelled prompt: the controller is free again, the wizard waits.
  bool Prompt();
  void Enable(bool on);
  void End();

  int m_nState = 2;
  CGuarded<IDolvimarSheet> m_pSheet;  // deletes itself after DestroyWindow
  bool m_bAbortRequested = false;
  std::uint8_t m_nStep = 1;
  int m_nTestCount = 0;
  int m_nTestNumber = 0;
  int m_nTestOfPair = 0;
  int m_nTestsDone = 0;
  int m_nTestsPerTorque = 2;
  int m_nSearchStep = 0;
  bool m_bAlways = false;
  int m_nTorque = 0;
  int m_nPrevTorque = 0;
  std::array<float, kRecordSize> m_afMeasurement{};
  std::size_t m_nMessagesBeforeData = 0;
  CDataIndexes m_came{2, 201};
  int m_nVfactor = 0;
  bool m_bFixedTorque = false;
  bool m_bSecondTorque = false;
  bool m_bUseCurrentFilter = false;
  bool m_bInitialise = false;
  int m_nTorque1 = 0;
  int m_nTorque2 = 0;
  bool m_bSendPPAR = false;
  bool m_bSendVPAR = false;
  bool m_bSave = false;
  int m_nSendIndex = 5;
  Params m_anParams{};
  float m_fVfactorRatio = 1.0f;
  float m_fSampleTime = 0.0f;
  float m_fSampleFactor = 1.0f;

  IRecipeTuningWindows& m_windows;
  ICurrentFilterStarter* m_pCurrentFilter;
  // The child's command list and the parent it reports to, while it runs.
  std::unique_ptr<CParameters> m_pChildParameters;
  std::unique_ptr<CChildReport> m_pChildReport;
};
