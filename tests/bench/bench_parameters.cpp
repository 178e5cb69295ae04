// Time to load the shipped KDV2x.QVC and to copy the set, a thousand times each.
#include <chrono>
#include <cstdio>
#include <memory>

#include "parameters/CCommandListFile.h"
#include "parameters/CParameter.h"
#include "parameters/CParameters.h"
#include "platform/Files.h"

namespace {

// The whole batch is timed with one pair of clock reads, so the result is the total for all runs,
// not one run's time.
template <typename Work>
double MillisecondsFor(int times, Work work) {
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < times; ++i) work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
  platform::SetProgramFolder(QV_BUILD_PROGRAM_DIR);
  // This set is the source for every copy below, and loading it first ends the run before any
  // timing if the file can't be had.
  auto set = CCommandListFile::Load("KDV2xx", "KDV2x.QVC", 0, nullptr);
  if (!set) {
    std::fprintf(stderr, "KDV2x.QVC not found in %s\n", QV_BUILD_PROGRAM_DIR);
    return 1;
  }
  int count = 0;
  for (CParameter* p = set->GetFirst(); p; p = set->GetNext(p)) ++count;
  constexpr int kTimes = 1000;
  // Counts successes across all three timings, which gives the timed work a visible result; the
  // exit code is 1 only if it stays 0.
  std::size_t kept = 0;
  double load = MillisecondsFor(kTimes, [&] { kept += CCommandListFile::Load("KDV2xx", "KDV2x.QVC", 0, nullptr) != nullptr; });
  double copy = MillisecondsFor(kTimes, [&] { kept += CParameters(*set).GetPageCount(0) > 0; });
  // Each run pays for a fresh copy too, so subtract the copy figure to get the walk and the
  // lookups by name.
  double find = MillisecondsFor(kTimes, [&] {
    CParameters copySet(*set);
    for (CParameter* p = copySet.GetFirst(); p; p = copySet.GetNext(p)) kept += copySet.Find(p->GetName()) == p;
  });
  std::printf("KDV2x.QVC, %d parameters, %d times:\n", count, kTimes);
  std::printf("  load                 %9.1f ms (%.3f ms each)\n", load, load / kTimes);
  std::printf("  copy                 %9.1f ms (%.3f ms each)\n", copy, copy / kTimes);
  std::printf("  copy, walk and find  %9.1f ms (%.3f ms each)\n", find, find / kTimes);
  return kept == 0;
}
