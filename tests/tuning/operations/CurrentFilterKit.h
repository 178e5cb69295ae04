/*
 * Stands in for the progress window and the tuning library, with one FilterRecord as the meeting
 * point. A test sets flags, words, warnings and writeParams before the run and reads the other
 * fields afterwards. RunITune takes its input files from the current directory and leaves its
 * results there, as the operation expects of the library. The record is held by reference and must
 * outlive both recording classes.
 */
#pragma once
// The current-filter optimisation's windows for tests: the library's place
// records what it was given and writes the parameter words.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "tuning/operations/ICurrentFilterWindows.h"

namespace filtertest {

namespace fs = std::filesystem;

// The controller's measurement of the current step test.
inline const std::vector<std::string> kData{"DATA1=230.5", "DATA2=3",    "DATA3=4096.7", "DATA4=1",
                                            "DATA5=0.25",  "DATA6=0.5", "DATA7=0.75",   "DATA8=1.0"};

// Binary mode keeps the \r\n that the tests compare; a file that does not exist reads as an empty
// string.
inline std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteAll(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

struct FilterRecord {
  int steps = 0;
  int stepRange = 0;
  int timeBarStarts = 0;
  int timeBarStops = 0;
  bool windowAlive = false;
  std::vector<int> iTuneCalls;
  std::string directoryAtITune;
  std::string measurement;
  std::string project;
  std::string recipe;
  std::uint16_t flags = 0;
  bool writeParams = true;
  std::string warnings;  // written as WARNERR.TXT when not empty
  std::vector<std::int32_t> words{0, 8192, 2048, 6144, 7, -3, 100, 12};
};

class RecordingProgress : public ICurrentFilterProgress {
public:
  explicit RecordingProgress(FilterRecord& r) : r_(r) { r_.windowAlive = true; }
  ~RecordingProgress() override { r_.windowAlive = false; }
  void SetStepRange(int maximum) override { r_.stepRange = maximum; }
  void StartTimeBar() override { ++r_.timeBarStarts; }
  void StopTimeBar() override { ++r_.timeBarStops; }
  void StepBar() override { ++r_.steps; }
  void Show() override {}

private:
  FilterRecord& r_;
};

// The library's place: records what it was given and writes the words.
class RecordingFilterWindows : public ICurrentFilterWindows {
public:
  explicit RecordingFilterWindows(FilterRecord& r) : r_(r) {}
  std::unique_ptr<ICurrentFilterProgress> CreateProgressWindow() override {
    return std::make_unique<RecordingProgress>(r_);
  }
  std::uint16_t RunITune(std::int32_t intDiv) override {
    r_.iTuneCalls.push_back(intDiv);
    r_.directoryAtITune = platform::CurrentDirectory();
    // The names are relative, so these reads succeed when the operation has made its work folder
    // current before the call.
    r_.measurement = ReadAll("MEASDATA.TXT");
    r_.project = ReadAll("PROJNAME.TXT");
    r_.recipe = ReadAll("RECIPE.RCP");
    if (r_.writeParams) {
      std::string bytes;
      // Each word is written low byte first: 8192 becomes 00 20 00 00 and -3 becomes FD FF FF FF.
      // The unsigned cast keeps sign bits out of the shift.
      for (const std::int32_t w : r_.words)
        for (int b = 0; b < 4; ++b) bytes += static_cast<char>((static_cast<std::uint32_t>(w) >> (8 * b)) & 0xFF);
      WriteAll("PARAMS.BIN", bytes);
    }
    // With no warnings set, a WARNERR.TXT already in the folder stays as it was, which lets a test
    // plant an old one.
    if (!r_.warnings.empty()) WriteAll("WARNERR.TXT", r_.warnings);
    return r_.flags;
  }

private:
  FilterRecord& r_;
};


}  // namespace filtertest
