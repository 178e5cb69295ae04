#pragma once
#include <mutex>
#include <thread>

#include "tests/sim/SimLine.h"

namespace sim {

// Services a line from a thread of its own on the real clock, as controllers on a real
// wire answer while QV runs its own loop. The line and its controllers are touched only
// under Locked while it runs.
class SimLineRunner {
public:
  explicit SimLineRunner(SimLine& line);
  ~SimLineRunner();
  SimLineRunner(const SimLineRunner&) = delete;
  SimLineRunner& operator=(const SimLineRunner&) = delete;

  template <class Work>
  auto Locked(Work&& work) {
    const std::lock_guard<std::mutex> hold(mutex_);
    return work();
  }

private:
  void Run(const std::stop_token& stop);

  SimLine& line_;
  std::mutex mutex_;
  std::jthread thread_;
};

}  // namespace sim
