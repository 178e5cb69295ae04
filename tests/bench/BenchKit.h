#pragma once
#include <sys/resource.h>
#include <time.h>

#include <cstdlib>
#include <string>

// What the benchmarks share: the CPU time they measure and the ports they point QV at.
namespace bench {

// User and system time of this process alone, in seconds.
inline double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU time of the calling thread alone, in seconds: QV's, while a simulated line runs beside it.
inline double ThreadCpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// COM1 is com1; every other port is missing, so the scan never reaches a real serial device.
inline void PointPorts(const std::string& com1) {
  ::setenv("QV_COM1", com1.c_str(), 1);
  for (int n = 2; n <= 8; ++n)
    ::setenv(("QV_COM" + std::to_string(n)).c_str(), ("/nonexistent/ttyS" + std::to_string(n - 1)).c_str(), 1);
}

}  // namespace bench
