#pragma once
#include <cstdint>

// The motor data of the last filter calculation, kept for the whole process:
// peak current and sample time in hundredths, the controller's PR and the
// MAXFREQ index. The main frame loads and saves them, the auto-tune sets them,
// the Auto Tuning page and the result report read them.
struct AutoTuneValues {
  std::uint32_t vitalPr = 8192;
  std::uint32_t vitalCp = 200;
  std::uint32_t vitalTs = 100;
  std::uint32_t vitalMaxFreq = 2;
};

// The process-wide values; tests set them directly.
AutoTuneValues& VitalValues();
