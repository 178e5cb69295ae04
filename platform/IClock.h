#pragma once
#include <cstdint>

namespace platform {

// Broken-down local time, as the log and report headers print it.
struct LocalTime {
  int year = 1970;
  int month = 1;   // 1..12
  int day = 1;     // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

// Time as the controller traffic sees it. Ticks are 64-bit milliseconds so
// deadlines never wrap.
class IClock {
public:
  virtual ~IClock() = default;
  virtual std::uint64_t TickMs() = 0;
  virtual void SleepMs(unsigned ms) = 0;
  virtual LocalTime Now() = 0;
};

// The process-wide clock; tests install their own.
IClock& Clock();
void SetClock(IClock* clock);  // nullptr restores the system clock

}  // namespace platform
