/*
 * Picks the seeds to run from the environment, hands each to the caller's fault function and turns
 * what comes back into test failures. A single seed wins over a soak, since it returns before the
 * range is worked out. A seed holds when its fault list is empty.
 */
#include "tests/link/ScheduleSeeds.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace linktest {

namespace {

// Unset and empty both count as not given; text that does not start with a number reads as 0.
std::optional<std::uint64_t> Environment(const char* name) {
  const char* text = std::getenv(name);
  if (!text || !*text) return std::nullopt;
  return std::strtoull(text, nullptr, 10);
}

}  // namespace

std::string SeedReport(std::uint64_t seed, const std::vector<std::string>& faults, const std::string& replay) {
  std::string text = "seed " + std::to_string(seed) + " (replay: QV_SCHEDULE_SEED=" + std::to_string(seed) + " " +
                     replay + "):\n";
  for (const std::string& fault : faults) text += "  " + fault + "\n";
  return text;
}

void RunSeeds(std::uint64_t block, std::uint64_t seedsPerBlock, const SeedFaults& faults, const std::string& replay) {
  const auto seed = Environment("QV_SCHEDULE_SEED");
  const auto soakCount = Environment("QV_SCHEDULE_SOAK");
  if ((seed || soakCount) && block != 0) GTEST_SKIP();
  if (seed) {
    std::string trace;
    const std::vector<std::string> found = faults(*seed, &trace);
    std::printf("%s", trace.c_str());
    EXPECT_TRUE(found.empty()) << SeedReport(*seed, found, replay);
    return;
  }
  // With no first seed given, blocks take adjoining ranges: at 50 seeds a block, block 2 runs
  // seeds 101 to 150.
  const std::uint64_t first = Environment("QV_SCHEDULE_FIRST").value_or(1 + block * seedsPerBlock);
  const std::uint64_t count = soakCount.value_or(seedsPerBlock);
  std::uint64_t failed = 0;
  for (std::uint64_t at = first; at < first + count; ++at) {
    const std::vector<std::string> found = faults(at, nullptr);
    if (found.empty()) continue;
    ++failed;
    if (soakCount) {
      std::printf("%s", SeedReport(at, found, replay).c_str());
      std::fflush(stdout);
    } else {
      ADD_FAILURE() << SeedReport(at, found, replay);
    }
  }
  EXPECT_EQ(failed, 0u) << "of " << count << " seeds from " << first;
}

}  // namespace linktest
