// Operation schedules drawn from seeds: the line as the link schedules draw it, and a mix
// of program gets, compares and sends, a set's refresh and send, the poll list, halts and
// single reads through QV's operations.
//
// One seed: QV_SCHEDULE_SEED=123 ./document_tests --gtest_filter='*OperationSchedule*/0'
// Fresh seeds: QV_SCHEDULE_SOAK=1000 QV_SCHEDULE_FIRST=5000 ./document_tests --gtest_filter='*OperationSchedule*/0'
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/document/OperationSchedule.h"
#include "tests/document/OperationScheduleRun.h"
#include "tests/link/ScheduleSeeds.h"

namespace {

using optest::OperationSchedule;
using optest::OperationScheduleRun;

// Every kind of step many times over, in blocks that the test shards share.
constexpr std::uint64_t kCiBlocks = 8;
constexpr std::uint64_t kSeedsPerBlock = 25;

const char* const kReplay = "./document_tests --gtest_filter='*OperationSchedule*/0'";

// Drawn as the schedules are drawn now, or as a seed was drawn when it found its fault.
struct Drawing {
  bool binarySends = true;
  bool sevenBitLines = true;
  bool restarts = true;
};

std::vector<std::string> Faults(std::uint64_t seed, const Drawing& drawing, std::string* trace) {
  const OperationSchedule schedule = OperationSchedule::Draw(seed, drawing.binarySends, drawing.sevenBitLines, drawing.restarts);
  OperationScheduleRun run(schedule);
  std::vector<std::string> faults = run.Run();
  if (trace) *trace = schedule.Describe() + run.Trace() + "communication log:\n" + run.Log();
  return faults;
}

std::string Report(std::uint64_t seed, const std::vector<std::string>& faults) {
  return linktest::SeedReport(seed, faults, kReplay);
}

TEST(OperationSchedule, ASeedDrawsOneSchedule) {
  for (const std::uint64_t seed : {1u, 77u, 123456789u}) {
    EXPECT_EQ(OperationSchedule::Draw(seed, true, true, true).Describe(), OperationSchedule::Draw(seed, true, true, true).Describe());
  }
  EXPECT_NE(OperationSchedule::Draw(1, true, true, true).Describe(), OperationSchedule::Draw(2, true, true, true).Describe());
}

// Each of these found a fault once; they stay, whatever the blocks draw later.
TEST(OperationSchedule, TheSeedsThatFoundFaultsHold) {
  struct Found {
    std::uint64_t seed;
    const char* fault;
    Drawing drawing;
  };
  const Found found[] = {
      {14, "another controller's unasked line taken as the program state, which asked to stop a program", {false, false, false}},
      {101000, "a text send whose power-up query went with the line did not say the program went in whole", {false, false, false}},
      {155, "the LF of a BAUD answer in the former format, read in the new one, switched the line back", {true, false, false}},
  };
  for (const Found& f : found) {
    const std::vector<std::string> faults = Faults(f.seed, f.drawing, nullptr);
    EXPECT_TRUE(faults.empty()) << f.fault << "\n" << Report(f.seed, faults);
  }
}

class OperationScheduleSeeds : public ::testing::TestWithParam<std::uint64_t> {};

// One seed, or a soak, runs in the first block alone.
TEST_P(OperationScheduleSeeds, EverySeedHolds) {
  linktest::RunSeeds(GetParam(), kSeedsPerBlock, [](std::uint64_t seed, std::string* trace) { return Faults(seed, Drawing{}, trace); },
                     kReplay);
}

INSTANTIATE_TEST_SUITE_P(Blocks, OperationScheduleSeeds, ::testing::Range<std::uint64_t>(0, kCiBlocks));

}  // namespace
