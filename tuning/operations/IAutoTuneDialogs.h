#pragma once
#include <string>

// The two modal dialogs of an auto-tune run. The windows show them; tests
// script the answers. The results are the dialogs' own end codes.
class IAutoTuneDialogs {
public:
  static constexpr int kOk = 1;
  static constexpr int kCancel = 2;
  static constexpr int kAlways = 3;
  static constexpr int kSaveAndReset = 3;
  static constexpr int kSave = 4;

  virtual ~IAutoTuneDialogs() = default;
  // The prompt before a test: kOk, kCancel or kAlways.
  virtual int AskNextTest(const std::string& text) = 0;
  // "The Tuning sequense was succesfull": kSave, kSaveAndReset or kCancel.
  virtual int AskSaveReset() = 0;
};
