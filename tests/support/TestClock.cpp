/*
 * Tick and local time both follow now_, so a sleep moves them together.
 */
#include "tests/support/TestClock.h"

namespace testing_support {

TestClock::TestClock(std::uint64_t start) : now_(start), base_(start) {
  local_ = platform::LocalTime{2026, 12, 15, 9, 5, 7, 0};
  platform::SetClock(this);
}

TestClock::~TestClock() { platform::SetClock(nullptr); }

void TestClock::SleepMs(unsigned ms) {
  if (!sleptMsHook_) {
    now_ += ms;
  } else {
    // One step at a time, so the hook reads each tick: SleepMs(3) from 1000 calls it at 1001, 1002
    // and 1003.
    for (unsigned i = 0; i < ms; ++i) {
      ++now_;
      sleptMsHook_();
    }
  }
  if (sleepHook_) sleepHook_(ms);
}

platform::LocalTime TestClock::Now() {
  // Local time runs with the tick so log time stamps move too.
  platform::LocalTime t = local_;
  // Only the time of day is carried: 23:59:59.500 plus 600 ms gives 00:00:00.100 with the same
  // date.
  std::uint64_t ms = (now_ - base_) + static_cast<std::uint64_t>(t.millisecond) +
                     1000ull * (t.second + 60ull * (t.minute + 60ull * t.hour));
  t.millisecond = static_cast<int>(ms % 1000);
  ms /= 1000;
  t.second = static_cast<int>(ms % 60);
  ms /= 60;
  t.minute = static_cast<int>(ms % 60);
  ms /= 60;
  t.hour = static_cast<int>(ms % 24);
  return t;
}

}  // namespace testing_support
