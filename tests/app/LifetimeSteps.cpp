/*
 * Helps tests that break off an operation after a chosen number of commands and then check that
 * nothing is left running. ForEach picks the steps and calls the test for each. Within it, Mark
 * sets the zero point, RunTo runs the frame until enough commands were heard, and ExpectAllEnded
 * checks the end, the quiet line and the lock.
 */
#include "tests/app/LifetimeSteps.h"

#include <algorithm>
#include <utility>

#include <gtest/gtest.h>

#include "link/CController.h"
#include "link/CControllerBus.h"

namespace apptest {

namespace {
constexpr int kQuietMs = 1500;
}

LifetimeSteps::LifetimeSteps(FrameHarness& h, std::function<std::size_t()> heard, int address)
    : h_(h), heard_(std::move(heard)), address_(address) {}

std::vector<std::size_t> LifetimeSteps::Of(std::size_t commands) {
  // Keeps long operations to a few tries: 20 commands give a stride of 3 and the steps 0, 3, 6 up
  // to 18, while 4 commands give every step from 0 to 4.
  const std::size_t stride = std::max<std::size_t>(1, commands / 6);
  std::vector<std::size_t> steps;
  for (std::size_t step = 0; step <= commands; step += stride) steps.push_back(step);
  return steps;
}

void LifetimeSteps::ForEach(std::size_t commands,
                            const std::function<void(std::size_t, const std::string&)>& tryStep) {
  for (std::size_t step : Of(commands)) {
    tryStep(step, "at step " + std::to_string(step) + " of " + std::to_string(commands));
    // A fatal failure leaves only tryStep, so the loop has to stop by itself.
    if (::testing::Test::HasFatalFailure()) return;
  }
}

void LifetimeSteps::Mark() { before_ = heard_(); }

std::size_t LifetimeSteps::Sent() const { return heard_() - before_; }

void LifetimeSteps::RunTo(std::size_t step, int maxMs) {
  h_.RunUntil([&] { return Sent() >= step; }, maxMs);
}

void LifetimeSteps::ExpectAllEnded(const std::function<bool()>& ended, int withinMs, const std::string& where,
                                   int graceMs) const {
  // Without a frame there is no bus to ask, so only the line is checked.
  if (!h_.frame) {
    ExpectQuiet(where);
    return;
  }
  ExpectEnds(ended, withinMs, where);
  ExpectQuiet(where, graceMs);
  ExpectUnlocked(where);
}

void LifetimeSteps::ExpectEnds(const std::function<bool()>& ended, int withinMs, const std::string& where) const {
  EXPECT_TRUE(h_.RunUntil(ended, withinMs)) << where << ": the operation ends";
}

void LifetimeSteps::ExpectQuiet(const std::string& where, int graceMs) const {
  h_.RunFor(graceMs);
  // Counted after the grace time, so commands still on their way do not fail the check.
  const std::size_t heard = heard_();
  h_.RunFor(kQuietMs);
  EXPECT_EQ(heard_(), heard) << where << ": the line falls quiet";
}

void LifetimeSteps::ExpectUnlocked(const std::string& where) const {
  CController* controller = h_.frame->Bus()->FindController(address_);
  ASSERT_NE(controller, nullptr) << where;
  EXPECT_FALSE(controller->IsLockedAgainst(nullptr)) << where << ": no lock stays held";
}

}  // namespace apptest
