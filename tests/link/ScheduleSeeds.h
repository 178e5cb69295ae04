#pragma once
// How a schedule suite runs its seeds: QV_SCHEDULE_SEED=N replays one and prints its trace,
// QV_SCHEDULE_SOAK=count runs that many fresh seeds from QV_SCHEDULE_FIRST and prints each
// failing one, and otherwise a block of the fixed set fails on every seed that fails.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace linktest {

// A seed's faults, empty when it held; with a trace, the schedule, what ran and the log.
using SeedFaults = std::function<std::vector<std::string>(std::uint64_t seed, std::string* trace)>;

// The seed and its faults, with the command that replays it: replay is the program and
// filter that follow "QV_SCHEDULE_SEED=N".
std::string SeedReport(std::uint64_t seed, const std::vector<std::string>& faults, const std::string& replay);

// One seed or a soak runs in block 0 alone.
void RunSeeds(std::uint64_t block, std::uint64_t seedsPerBlock, const SeedFaults& faults, const std::string& replay);

}  // namespace linktest
