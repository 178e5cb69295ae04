#pragma once
#include "platform/IClock.h"

namespace platform {

// The real monotonic tick, sleep and local time.
class SystemClock : public IClock {
public:
  std::uint64_t TickMs() override;
  void SleepMs(unsigned ms) override;
  LocalTime Now() override;
};

}  // namespace platform
