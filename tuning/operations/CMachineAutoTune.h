#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "machines/CMachine.h"
#include "tuning/CFilter.h"
#include "tuning/operations/CDataIndexes.h"

class CParameters;
class IAutoTuneDialogs;
class ICurrentFilterStarter;
class ITunePage;

// The auto-tune of a KDV2x servo filter: writes the motor data, runs the
// firmware's velocity step tests with a prompt before each, averages the
// samples, calculates the filter and sends PPAR, VPAR and VFACTOR. A
// recalculation skips the tests and uses the samples the page kept.
class CMachineAutoTune : public CMachine {
public:
  struct Windows {
    ITunePage* page = nullptr;
    IAutoTuneDialogs* dialogs = nullptr;
    // May be null when the current-filter option is never asked for.
    ICurrentFilterStarter* currentFilter = nullptr;
  };

  CMachineAutoTune(CControllerBus* bus, std::uint8_t address, int maxVelocity, double peakCurrent,
                   double sampleTime, int testTorque, int direction, std::uint8_t prefilterLevel,
                   std::uint8_t filterSpeed, bool recalculate, int vfactor, CParameters* parameters,
                   bool currentFilter, Windows windows);
  ~CMachineAutoTune() override;

  void Start() override;
  void OnAnswer(const std::string& answer, const std::string& value) override;
  bool OnPartAnswer(const std::string& line) override;
  void OnTimeout(const std::string& command) override;
  void OnAbort() override;
  void OnParametersDeleted(CParameters* parameters) override;

  // VFACTOR for the velocity, PR and sample time: a power of two, 1..256.
  static int CalcVfactor(int maxVelocity, int pr, double sampleTime);
  static float PoleRadius(int filterSpeed);

  int GetState() const { return m_nState; }
  int GetTestTorque() const { return m_nTestTorque; }
  int GetVfactor() const { return m_nVfactor; }

private:
  bool Prompt();
  void Step(int state, const std::string& answer, const std::string& value);
  void SetUpMotor(int state, const std::string& value);
  void ReadMode(const std::string& answer);
  void StartCurrentFilter(const std::string& answer, const std::string& value);
  void RunTest(int state, const std::string& answer);
  void TestResult(const std::string& answer);
  void Calculate();
  void SendCoefficient(bool position);
  void SaveAndReset(int state);
  void Finish();

  // Sends and waits for the answer in next; a refused command ends as a time-out.
  void Send(const std::string& text, int next);
  // A bus operation's result: false ends as a time-out of what.
  void Sent(bool queued, const std::string& what);
  void Continue(int next);
  void Cancel();
  void End();
  void Status(const std::string& text);

  int m_nMaxVelocity;
  int m_nPR = 0;
  double m_dPeakCurrent;
  double m_dSampleTime;
  int m_nTestTorque;
  int m_nMaxTestTorque;
  int m_nDirection;
  int m_nMaxFreq = 0;
  int m_nState = 0;
  std::uint8_t m_byOldMode = 0;
  bool m_bAlways = false;
  int m_nPrompts = 0;
  int m_nTotalSteps = 5;
  std::uint8_t m_byTune3Half = 3;
  std::array<float, CFilter::kDataSize> m_afData{};
  int m_nDataIndex = 0;
  CDataIndexes m_came{1, 6};
  CFilter m_filter;
  std::uint8_t m_byCoefIndex = 5;
  int m_nVfactor;
  std::uint8_t m_byPrefilterLevel;
  std::uint8_t m_byFilterSpeed;
  bool m_bSave = false;
  bool m_bReset = false;
  bool m_bRecalculate;
  bool m_bTorqueReduced = false;
  CParameters* m_pParameters;
  bool m_bCurrentFilter;
  Windows m_windows;
  bool m_bChildRunning = false;
  // The set went away while the child ran: end when it reports.
  bool m_bOrphaned = false;
};
