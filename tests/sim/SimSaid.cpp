/*
 * Feeds single lines to a simulated controller and joins what it transmits into one string,
 * dropping the baud rate and format of each transmission. Talk checks such replies in order, so
 * state left by one exchange carries into the next.
 */
#include "tests/sim/SimSaid.h"

#include <gtest/gtest.h>

#include "tests/sim/SimChecksum.h"

namespace sim {

namespace {

std::string Joined(const std::vector<SimController::Transmission>& transmissions) {
  std::string bytes;
  for (const auto& t : transmissions) bytes += t.bytes;
  return bytes;
}

}  // namespace

std::string Said(SimController& controller, const std::string& line) { return Joined(controller.Hear(line)); }

std::string SaidUnprompted(SimController& controller) { return Joined(controller.TakeSaid()); }

void Talk(SimController& controller, std::initializer_list<Exchange> exchanges) {
  for (const Exchange& e : exchanges) {
    SCOPED_TRACE(e.line);
    EXPECT_EQ(Said(controller, e.line), e.reply);
  }
}

std::string Signed(const std::string& text) { return WithChecksum(text); }

}  // namespace sim
