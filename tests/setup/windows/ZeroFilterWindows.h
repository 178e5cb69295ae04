#pragma once
#include <cstdint>
#include <fstream>
#include <memory>

#include "tuning/operations/ICurrentFilterWindows.h"

// The current-loop library's place for the motor setup wizard: it writes a
// filter of zeros where the library would write its words; no progress window.
class ZeroFilterWindows : public ICurrentFilterWindows {
public:
  class Progress : public ICurrentFilterProgress {
    void SetStepRange(int) override {}
    void StartTimeBar() override {}
    void StopTimeBar() override {}
    void StepBar() override {}
    void Show() override {}
  };
  std::unique_ptr<ICurrentFilterProgress> CreateProgressWindow() override { return std::make_unique<Progress>(); }
  std::uint16_t RunITune(std::int32_t) override {
    std::ofstream out("PARAMS.BIN", std::ios::binary);
    for (int i = 0; i < 36; ++i) out.put(0);
    return 0;
  }
};
