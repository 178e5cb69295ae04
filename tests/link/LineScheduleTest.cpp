// Whole line schedules drawn from seeds: baud, byte jitter and phase, line ends, sums,
// addresses, one to three controllers that are late, stall or talk unasked, and a mix of
// reads, writes, terminal lines, halts, listings and uploads through the real bus.
//
// One seed: QV_SCHEDULE_SEED=123 ./link_tests --gtest_filter='*LineSchedule*/0'
// Fresh seeds: QV_SCHEDULE_SOAK=1000 QV_SCHEDULE_FIRST=5000 ./link_tests --gtest_filter='*LineSchedule*/0'
// Every timing, the unmended faults' too: QV_SCHEDULE_ALL=1 with either.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "tests/link/LineSchedule.h"
#include "tests/link/ScheduleRun.h"
#include "tests/link/ScheduleSeeds.h"

namespace {

using Schedule = linktest::LineSchedule;
using linktest::ScheduleRun;

// Every kind of step and controller many times over, in blocks that the test shards share.
constexpr std::uint64_t kCiBlocks = 8;
constexpr std::uint64_t kSeedsPerBlock = 250;

// Timings QV cannot tell apart on a real line stay undrawn, unless QV_SCHEDULE_ALL=1 asks
// for every timing.
Schedule::Drawing DrawingNow() {
  if (std::getenv("QV_SCHEDULE_ALL")) return {};
  Schedule::Drawing d;
  // A listing takes any line, and each line re-arms its wait to a tenth of a second: whoever
  // talks first before a late listing starts it, and it times out before its own lines come.
  d.lateListingsAmidTalk = false;
  return d;
}

const Schedule::Drawing kDrawing = DrawingNow();

const char* const kReplay = "./link_tests --gtest_filter='*LineSchedule*/0'";

// The faults of one seed's schedule, empty when it held.
std::vector<std::string> Faults(std::uint64_t seed, const Schedule::Drawing& drawing = kDrawing,
                                std::string* trace = nullptr) {
  const Schedule schedule = Schedule::Draw(seed, drawing);
  ScheduleRun run(schedule);
  std::vector<std::string> faults = run.Run();
  if (trace) *trace = schedule.Describe() + run.Trace() + "communication log:\n" + run.Log();
  return faults;
}

std::string Report(std::uint64_t seed, const std::vector<std::string>& faults) {
  return linktest::SeedReport(seed, faults, kReplay);
}

// The same seed draws the same schedule: a failing seed replays.
TEST(LineSchedule, ASeedDrawsOneSchedule) {
  for (const std::uint64_t seed : {1u, 77u, 123456789u}) {
    EXPECT_EQ(Schedule::Draw(seed, kDrawing).Describe(), Schedule::Draw(seed, kDrawing).Describe());
  }
  EXPECT_NE(Schedule::Draw(1, kDrawing).Describe(), Schedule::Draw(2, kDrawing).Describe());
}

// Each of these found a fault once; they stay, whatever the blocks draw later.
TEST(LineSchedule, TheSeedsThatFoundFaultsHold) {
  struct Found {
    std::uint64_t seed;
    const char* fault;
    bool linesLost = false;  // found before lines were lost in the drawing, or after
    bool restarts = false;   // and before controllers restarted in it, or after
  };
  const Found found[] = {
      {11, "the LF of a CR LF answer counted as the first byte of the upload's block"},
      {59, "a line still coming in cut at a write, its rest taken as the write's OK"},
      {504, "an element read took the rest of a cut line as its value"},
      {666, "the terminal showed the rest of a cut line as its answer"},
      {242, "a listing began with the rest of a cut line"},
      {99, "an LF alone counted as the block's progress and cut its wait to the re-arm time"},
      {280, "talk before the first write handed on a poll's bytes at a time"},
      {1918, "a block whose sum line was lost with the line summed into the next answer", true},
      {328, "unasked lines a listing took went nowhere when it timed out", true, true},
  };
  platform::SetProgramFolder(QV_BUILD_PROGRAM_DIR);
  for (const Found& f : found) {
    // As they were drawn when they found them.
    Schedule::Drawing drawing = kDrawing;
    drawing.lostLines = f.linesLost;
    drawing.restarts = f.restarts;
    drawing.sevenBitLines = false;
    drawing.switches = false;
    const std::vector<std::string> faults = Faults(f.seed, drawing);
    EXPECT_TRUE(faults.empty()) << f.fault << "\n" << Report(f.seed, faults);
  }
  platform::SetProgramFolder("");
}

class LineScheduleSeeds : public ::testing::TestWithParam<std::uint64_t> {};

// One seed, or a soak, runs in the first block alone.
TEST_P(LineScheduleSeeds, EverySeedHolds) {
  platform::SetProgramFolder(QV_BUILD_PROGRAM_DIR);
  linktest::RunSeeds(
      GetParam(), kSeedsPerBlock, [](std::uint64_t seed, std::string* trace) { return Faults(seed, kDrawing, trace); },
      kReplay);
  platform::SetProgramFolder("");
}

INSTANTIATE_TEST_SUITE_P(Blocks, LineScheduleSeeds, ::testing::Range<std::uint64_t>(0, kCiBlocks));

}  // namespace
