/*
 * Lets the operation's tests run without real windows by standing in for the interfaces it talks
 * to. The operation calls the sheet and the windows class, and both write into plain record
 * structs that the test owns and reads afterwards. Settings also travel the other way: a test
 * writes the sheet's public fields and the operation picks them up through the getters. The
 * records are held by reference and the sheet by plain pointer, so they have to outlive the
 * objects that use them.
 */
#pragma once
// A recording recipe-tuning wizard and frame for the operation's tests: the
// sheet keeps the settings page's values and records what the operation
// did to it; the frame scripts the test prompts.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "tuning/operations/IAutoTuneDialogs.h"
#include "tuning/operations/IDolvimarSheet.h"
#include "tuning/operations/IRecipeTuningWindows.h"

namespace recipetest {

struct SheetRecord {
  // "LoadSettings", "Show", "Enable 0/1", "ShowTestList", "StoreMeasurement1/2", "SaveMeasurement",
  // "BuildMeasurementImage", "Measured", "OnIdentificationDone", "DestroyWindow", in order.
  std::vector<std::string> calls;
  std::vector<std::string> rowNames;
  // Every status each row was given, in order.
  std::vector<std::vector<std::string>> rowStatus;
  std::vector<float> measurement1;
  std::vector<float> measurement2;
  // Tells a StoreMeasurement2 call with an empty record from no call at all; both leave
  // measurement2 empty.
  bool measurement2Empty = false;
  float measuredSampleTime = 0;
  int measuredIntDiv = 0;
  float measuredPeakCurrent = 0;
  // Starts at -1 because 0 is a valid bandwidth index and could not be told from "not set".
  int measuredBandwidth = -1;
  bool destroyed = false;
  bool enabled = false;

  int Count(const std::string& call) const {
    int n = 0;
    for (const std::string& c : calls) n += c == call ? 1 : 0;
    return n;
  }
  // Empty both for a row that was not added and for one whose latest status is the empty text.
  std::string LastStatus(std::size_t row) const {
    return row < rowStatus.size() && !rowStatus[row].empty() ? rowStatus[row].back() : std::string();
  }
};

class RecordingDolvimarSheet : public IDolvimarSheet {
public:
  explicit RecordingDolvimarSheet(SheetRecord& r) : r_(r) {}

  void LoadSettings() override { Call("LoadSettings"); }
  void Show() override { Call("Show"); }
  void EnableWizard(bool on) override {
    Call(on ? "Enable 1" : "Enable 0");
    r_.enabled = on;
  }
  void ShowTestList() override { Call("ShowTestList"); }
  void AddTestRow(const std::string& name, const std::string& status) override {
    Call("AddTestRow");
    r_.rowNames.push_back(name);
    r_.rowStatus.push_back({status});
  }
  void SetTestStatus(int row, const std::string& status, bool last) override {
    Call("SetTestStatus");
    // With last set, row is ignored. On an empty list size() - 1 wraps to the largest size_t, and
    // a negative row becomes a huge index in the cast; the check below turns both into a test
    // failure before the vector is indexed.
    const std::size_t index = last ? r_.rowStatus.size() - 1 : static_cast<std::size_t>(row);
    if (r_.rowStatus.empty() || index >= r_.rowStatus.size()) {
      ADD_FAILURE() << "status " << status << " for row " << row << " that does not exist";
      return;
    }
    r_.rowStatus[index].push_back(status);
  }

  void SetPeakCurrent(float amperes) override { peakCurrent = amperes; }
  float GetPeakCurrent() const override { return peakCurrent; }
  void SetPR(int value) override { pr = value; }
  int GetPR() const override { return pr; }
  void SetPOL(int value) override { pol = value; }
  int GetPOL() const override { return pol; }
  void SetIntDiv(int value) override { intDiv = value; }
  int GetIntDiv() const override { return intDiv; }
  void SetTDIR(std::uint8_t direction) override { tdir = direction; }
  std::uint8_t GetTDIR() const override { return tdir; }
  void SetBandwidthIndex(int index) override { bandwidth = index; }
  int GetBandwidthIndex() const override { return bandwidth; }
  float GetLongestSampleTime() const override { return longestSampleTime; }

  void StoreMeasurement1(std::span<const float> record) override {
    Call("StoreMeasurement1");
    r_.measurement1.assign(record.begin(), record.end());
  }
  void StoreMeasurement2(std::span<const float> record) override {
    Call("StoreMeasurement2");
    r_.measurement2.assign(record.begin(), record.end());
    r_.measurement2Empty = record.empty();
  }
  void SaveMeasurement() override { Call("SaveMeasurement"); }
  void BuildMeasurementImage(float) override { Call("BuildMeasurementImage"); }
  void SetMeasuredSampleTime(float ms) override { r_.measuredSampleTime = ms; }
  void SetMeasuredIntDiv(int value) override { r_.measuredIntDiv = value; }
  void SetMeasuredPeakCurrent(float amperes) override { r_.measuredPeakCurrent = amperes; }
  void SetMeasuredBandwidth(int index) override { r_.measuredBandwidth = index; }
  void OnIdentificationDone() override { Call("OnIdentificationDone"); }
  void DestroyWindow() override {
    // Recorded before the flag is set, so the first DestroyWindow passes the check in Call and a
    // second one fails the test.
    Call("DestroyWindow");
    r_.destroyed = true;
  }

  // Starting values of the settings page. Tests that leave them alone expect them on the wire, for
  // example CP=4.50, PR=2000 and MAXFREQ=2.
  float peakCurrent = 4.5f;
  int pr = 2000;
  int pol = 8;
  int intDiv = 1;
  std::uint8_t tdir = 1;
  int bandwidth = 2;
  float longestSampleTime = 40.0f;

private:
  void Call(const std::string& call) {
    if (r_.destroyed) ADD_FAILURE() << call << " after DestroyWindow";
    r_.calls.push_back(call);
  }
  SheetRecord& r_;
};

struct WindowsRecord {
  std::vector<std::string> prompts;
  std::deque<int> promptAnswers;  // OK when empty
  // Runs with the prompt's number, counted from 1, before the prompt is answered, so a test can
  // still change the controller's replies for the step about to start.
  std::function<void(int prompt)> onPrompt;
  IDolvimarOperation* operation = nullptr;
  // Counted rather than flagged, so that a second end report shows as 2.
  int ended = 0;
};

class RecordingWindows : public IRecipeTuningWindows {
public:
  RecordingWindows(WindowsRecord& r, IDolvimarSheet* sheet) : r_(r), sheet_(sheet) {}
  IDolvimarSheet* CreateSheet(IDolvimarOperation& operation) override {
    r_.operation = &operation;
    return sheet_;
  }
  int AskNextTest(const std::string& text) override {
    r_.prompts.push_back(text);
    if (r_.onPrompt) r_.onPrompt(static_cast<int>(r_.prompts.size()));
    if (r_.promptAnswers.empty()) return IAutoTuneDialogs::kOk;
    const int answer = r_.promptAnswers.front();
    r_.promptAnswers.pop_front();
    return answer;
  }
  void RecipeTuningEnded(const CMachineReceptTuning&) override { ++r_.ended; }

private:
  WindowsRecord& r_;
  IDolvimarSheet* sheet_;
};

}  // namespace recipetest
