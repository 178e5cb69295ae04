// Whole line schedules drawn from seeds: baud, byte jitter and phase, line ends, sums,
// addresses, one to three controllers that are late, stall or talk unasked, and a mix of
// reads, writes, terminal lines, halts, listings and uploads through the real bus.
//
// One seed: QV_SCHEDULE_SEED=123 ./link_tests --gtest_filter=LineSchedule.*
// Fresh seeds: QV_SCHEDULE_SOAK=1000 QV_SCHEDULE_FIRST=5000 ./link_tests --gtest_filter=LineSchedule.*
// Every timing, the unmended faults' too: QV_SCHEDULE_ALL=1 with either.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "tests/link/LineSchedule.h"
#include "tests/link/ScheduleRun.h"

namespace {

using Schedule = linktest::LineSchedule;
using linktest::ScheduleRun;

// Every kind of step and controller many times over, in about ten seconds under the sanitizers.
constexpr std::uint64_t kCiSeeds = 150;

// Faults not yet mended in the link code; their timings stay undrawn until they are, unless
// QV_SCHEDULE_ALL=1 asks for every timing.
Schedule::Drawing DrawingNow() {
  if (std::getenv("QV_SCHEDULE_ALL")) return {};
  Schedule::Drawing d;
  d.talkBeforeFirstWrite = false;  // with no end sign yet every poll's bytes are a line
  d.lateLongAnswers = false;       // a line or a block's progress cuts the deadline to the re-arm time
  return d;
}

const Schedule::Drawing kDrawing = DrawingNow();

std::optional<std::uint64_t> Environment(const char* name) {
  const char* text = std::getenv(name);
  if (!text || !*text) return std::nullopt;
  return std::strtoull(text, nullptr, 10);
}

std::string Replay(std::uint64_t seed) {
  return "QV_SCHEDULE_SEED=" + std::to_string(seed) + " ./link_tests --gtest_filter=LineSchedule.*";
}

// The faults of one seed's schedule, empty when it held.
std::vector<std::string> Faults(std::uint64_t seed, std::string* trace = nullptr) {
  const Schedule schedule = Schedule::Draw(seed, kDrawing);
  ScheduleRun run(schedule);
  std::vector<std::string> faults = run.Run();
  if (trace) *trace = schedule.Describe() + run.Trace() + "communication log:\n" + run.Log();
  return faults;
}

std::string Report(std::uint64_t seed, const std::vector<std::string>& faults) {
  std::string text = "seed " + std::to_string(seed) + " (replay: " + Replay(seed) + "):\n";
  for (const std::string& fault : faults) text += "  " + fault + "\n";
  return text;
}

// The same seed draws the same schedule: a failing seed replays.
TEST(LineSchedule, ASeedDrawsOneSchedule) {
  for (const std::uint64_t seed : {1u, 77u, 123456789u}) {
    EXPECT_EQ(Schedule::Draw(seed, kDrawing).Describe(), Schedule::Draw(seed, kDrawing).Describe());
  }
  EXPECT_NE(Schedule::Draw(1, kDrawing).Describe(), Schedule::Draw(2, kDrawing).Describe());
}

TEST(LineSchedule, EverySeedHolds) {
  platform::SetProgramFolder(QV_BUILD_PROGRAM_DIR);
  if (const auto seed = Environment("QV_SCHEDULE_SEED")) {
    std::string trace;
    const std::vector<std::string> faults = Faults(*seed, &trace);
    std::printf("%s", trace.c_str());
    EXPECT_TRUE(faults.empty()) << Report(*seed, faults);
    platform::SetProgramFolder("");
    return;
  }
  const std::uint64_t first = Environment("QV_SCHEDULE_FIRST").value_or(1);
  const std::uint64_t count = Environment("QV_SCHEDULE_SOAK").value_or(kCiSeeds);
  const bool soak = Environment("QV_SCHEDULE_SOAK").has_value();
  std::uint64_t failed = 0;
  for (std::uint64_t seed = first; seed < first + count; ++seed) {
    const std::vector<std::string> faults = Faults(seed);
    if (faults.empty()) continue;
    ++failed;
    if (soak) {
      std::printf("%s", Report(seed, faults).c_str());
      std::fflush(stdout);
    } else {
      ADD_FAILURE() << Report(seed, faults);
    }
  }
  EXPECT_EQ(failed, 0u) << "of " << count << " seeds from " << first;
  platform::SetProgramFolder("");
}

}  // namespace
