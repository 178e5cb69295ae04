#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "machines/CMachine.h"
#include "tuning/operations/IProfileWindows.h"
#include "tuning/ProfileBlock.h"

// Records motion profiles on a KDV2x controller for the profile window:
// polls the actual position while idle, runs a capture's command sequence
// when the window asks for one, reads the samples back and hands the block
// to the window. It owns the profile and progress windows and lives as
// long as the profile window is open.
class CMachineProfile : public CMachine {
public:
  static constexpr int kIdle = 5;
  static constexpr int kStopping = 29;

  CMachineProfile(CControllerBus* bus, std::uint8_t address, IProfileWindows& windows);
  ~CMachineProfile() override;

  void OnAnswer(const std::string& line, const std::string& value) override;
  bool OnPartAnswer(const std::string& line) override;
  void OnTimeout(const std::string& command) override;
  void Start() override;
  void OnAbort() override;
  void OnTick() override;

  // The window's Start button; the capture begins at the next idle answer.
  void SetScanParameters(int distance, bool relative, int samples, double sampleTime, int vm, int ac, double load,
                         int mask);
  // The window's Stop button.
  void HaltController();

  int GetState() const { return state_; }
  bool IsOnline() const { return online_; }

private:
  void ReadSettings(const std::string& line, const std::string& value);
  void OpenWindow(const std::string& value);
  void Idle(const std::string& line, const std::string& value);
  void BeginCapture();
  void CheckProgram(const std::string& value);
  void CheckMode(const std::string& line, const std::string& value);
  void ReadPulses(const std::string& line, const std::string& value);
  void CheckFollowingError(const std::string& line, const std::string& value);
  void SendScanSetting(const std::string& line, const std::string& value);
  void ReadSamples();
  void Deliver(const std::string& line, const std::string& value);

  bool Send(const std::string& text, int next);
  // The whole number of an answer; false after saying the answer as an error reply of command.
  bool TakeWhole(const std::string& line, const std::string& value, const char* command, int& into);
  bool TakeSampleTime(const std::string& line, const std::string& value);
  // A command the bus would not take: without this the operation would wait for ever.
  void Refused();
  void BackToIdle();
  void GoOffline();
  void ReleaseCapture();
  void Step() { progress_->StepPreparing(); }
  void StorePart(int value);
  void UpdateTimeProgress();
  bool WindowShown() const { return windowShown_; }

  IProfileWindows& windows_;
  std::unique_ptr<IScanWindow> scan_;
  std::unique_ptr<IProfileProgress> progress_;
  int state_ = kStopping;
  int ac_ = 0;
  int vm_ = 0;
  double load_ = 0;
  int distance_ = 0;
  bool relative_ = false;
  int samples_ = 0;
  double sampleTime_ = 0;
  int mask_ = 0;
  ProfileBlock block_;
  int sampleIndex_ = 0;
  int partPhase_ = 1;
  std::string damagedSample_;  // the first sample line that held no whole number
  bool pollRetry_ = false;
  bool stopRequested_ = false;
  bool startRequested_ = false;
  bool timeProgress_ = false;
  std::uint32_t scanStartTick_ = 0;
  bool online_ = true;
  bool windowShown_ = false;
  bool pulsesAsked_ = false;
};
