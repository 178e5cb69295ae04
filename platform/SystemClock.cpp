#include "platform/SystemClock.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace platform {

std::uint64_t SystemClock::TickMs() {
  using namespace std::chrono;
  // Offset by one so a fresh boot never yields tick 0.
  return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count()) + 1;
}

void SystemClock::SleepMs(unsigned ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

LocalTime SystemClock::Now() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  // Nearly every log line asks; the local time of a second is looked up once.
  thread_local std::time_t partsOf = -1;
  thread_local std::tm parts{};
  if (seconds != partsOf) {
    localtime_r(&seconds, &parts);
    partsOf = seconds;
  }
  LocalTime t;
  t.year = parts.tm_year + 1900;
  t.month = parts.tm_mon + 1;
  t.day = parts.tm_mday;
  t.hour = parts.tm_hour;
  t.minute = parts.tm_min;
  t.second = parts.tm_sec;
  t.millisecond = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  return t;
}

namespace {
SystemClock systemClock;
IClock* current = &systemClock;
}  // namespace

IClock& Clock() { return *current; }

void SetClock(IClock* clock) { current = clock ? clock : &systemClock; }

}  // namespace platform
