/*
 * Stands in for the scan window, the progress window and the main frame during a profile operation
 * and notes what they are told in one WindowRecord. RecordingWindows passes the same record by
 * reference to the windows it creates, so a test can still read the results after the operation
 * has destroyed them. Data also flows the other way: the test sets answers such as sampleTimeBox
 * and followingErrorAnswer beforehand, and two hooks let it act in the middle of a run. The record
 * therefore has to outlive the operation and its windows.
 */
#pragma once
// Profile windows that record what the profile operation did to them, for
// the operation's tests and the main frame's.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tuning/operations/IProfileWindows.h"
#include "tuning/ProfileBlock.h"

class CMachineProfile;

namespace profiletest {

// What the profile operation did to its windows and the main frame; the
// windows themselves die with the operation.
struct WindowRecord {
  std::vector<std::string> events;
  std::vector<int> positions;
  std::vector<ProfileBlock> blocks;
  float sampleTimeBox = 2.0f;
  bool scanAlive = false;
  bool progressAlive = false;
  bool progressShown = false;
  bool commandsEnabled = true;
  int captures = 0;
  // SetBusy adds one and ClearBusy takes one away, so 0 at the end means the calls were paired;
  // below 0 there were more clears than sets.
  int scanBusy = 0;
  int progressBusy = 0;
  int steps = 0;
  std::vector<int> profiling;
  std::vector<int> receiving;
  std::vector<int> followingErrorLimits;
  int followingErrorAnswer = 0;
  bool ended = false;
  // Not owned. It keeps the last pointer given to SetOperation even after the scan window is gone,
  // so use it only while that operation lives.
  CMachineProfile* operation = nullptr;
  std::function<void()> onStep;
  std::function<void()> onReceiving;

  int Count(const std::string& event) const { return static_cast<int>(std::count(events.begin(), events.end(), event)); }
};

class RecordingScanWindow : public IScanWindow {
public:
  explicit RecordingScanWindow(WindowRecord& r) : r_(r) { r_.scanAlive = true; }
  ~RecordingScanWindow() override { r_.scanAlive = false; }
  void SetOperation(CMachineProfile* operation) override { r_.operation = operation; }
  void SetOnlineMode(bool online) override { r_.events.push_back(online ? "online" : "offline"); }
  void EnableCommands(bool enable) override {
    r_.commandsEnabled = enable;
    // Counts the disabling calls alone, so two in a row without an enable between them give 2.
    if (!enable) ++r_.captures;
  }
  void ShowActualPosition(int position) override { r_.positions.push_back(position); }
  void ReceiveBlock(const ProfileBlock& block) override { r_.blocks.push_back(block); }
  void ShowMoveSettings(double sampleTime, int ac, int vm, double load) override {
    char text[128];
    // %g drops trailing zeros: 0.5, 2, 3 and 1.0 become "settings 0.5 2 3 1".
    std::snprintf(text, sizeof text, "settings %g %i %i %g", sampleTime, ac, vm, load);
    r_.events.push_back(text);
  }
  float GetSampleTime() override { return r_.sampleTimeBox; }
  void Show() override { r_.events.push_back("show"); }
  void Hide() override { r_.events.push_back("hide"); }
  void SetBusy(bool) override { ++r_.scanBusy; }
  void ClearBusy(bool) override { --r_.scanBusy; }

private:
  WindowRecord& r_;
};

class RecordingProgress : public IProfileProgress {
public:
  explicit RecordingProgress(WindowRecord& r) : r_(r) { r_.progressAlive = true; }
  ~RecordingProgress() override { r_.progressAlive = false; }
  void ResetBars() override { r_.steps = 0; }
  void StepPreparing() override {
    // Raised before the hook runs, so onStep can read steps to act at a chosen step.
    ++r_.steps;
    if (r_.onStep) r_.onStep();
  }
  void SetProfiling(int percent) override { r_.profiling.push_back(percent); }
  void SetReceiving(int percent) override {
    r_.receiving.push_back(percent);
    if (r_.onReceiving) r_.onReceiving();
  }
  void Show() override { r_.progressShown = true; }
  void Hide() override { r_.progressShown = false; }
  void SetBusy(bool) override { ++r_.progressBusy; }
  void ClearBusy(bool) override { --r_.progressBusy; }

private:
  WindowRecord& r_;
};

class RecordingWindows : public IProfileWindows {
public:
  explicit RecordingWindows(WindowRecord& r) : r_(r) {}
  std::unique_ptr<IScanWindow> CreateScanWindow() override { return std::make_unique<RecordingScanWindow>(r_); }
  std::unique_ptr<IProfileProgress> CreateProgressWindow(IScanWindow&) override {
    return std::make_unique<RecordingProgress>(r_);
  }
  int AskFollowingError(int limit) override {
    r_.followingErrorLimits.push_back(limit);
    return r_.followingErrorAnswer;
  }
  void ProfileEnded() override { r_.ended = true; }

private:
  WindowRecord& r_;
};

}  // namespace profiletest
