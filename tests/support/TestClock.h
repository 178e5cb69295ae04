#pragma once
#include <functional>

#include "platform/IClock.h"

namespace testing_support {

// A clock that moves only when the test moves it; SleepMs advances it.
// Installs itself for its lifetime.
class TestClock : public platform::IClock {
public:
  explicit TestClock(std::uint64_t start = 1000);
  ~TestClock() override;

  std::uint64_t TickMs() override { return now_; }
  void SleepMs(unsigned ms) override;
  platform::LocalTime Now() override;

  void Advance(std::uint64_t ms) { now_ += ms; }
  void SetLocalTime(const platform::LocalTime& t) { local_ = t; base_ = now_; }
  // Runs on every sleep, e.g. to keep a simulated line talking meanwhile.
  void OnSleep(std::function<void(unsigned)> hook) { sleepHook_ = std::move(hook); }
  // Runs after every millisecond a sleep passes, before OnSleep's hook: a line that
  // answers while the sleeper waits answers at its own moment.
  void OnEverySleptMs(std::function<void()> hook) { sleptMsHook_ = std::move(hook); }

private:
  std::uint64_t now_;
  std::uint64_t base_;
  platform::LocalTime local_;
  std::function<void(unsigned)> sleepHook_;
  std::function<void()> sleptMsHook_;
};

}  // namespace testing_support
