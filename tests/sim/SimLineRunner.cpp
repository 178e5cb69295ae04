#include "tests/sim/SimLineRunner.h"

#include <poll.h>

namespace sim {

SimLineRunner::SimLineRunner(SimLine& line) : line_(line) {
  line_.LetQvReadAlongside();
  thread_ = std::jthread([this](const std::stop_token& stop) { Run(stop); });
}

SimLineRunner::~SimLineRunner() {
  thread_.request_stop();
  thread_.join();
}

void SimLineRunner::Run(const std::stop_token& stop) {
  pollfd wait{line_.FarEnd(), POLLIN, 0};
  while (!stop.stop_requested()) {
    // The 1 ms bound lets what is due later go out, byte by byte on a paced line.
    ::poll(&wait, 1, 1);
    Locked([this] { line_.Service(); });
  }
}

}  // namespace sim
