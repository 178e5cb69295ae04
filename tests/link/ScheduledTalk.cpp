/*
 * Replays the unasked talk a schedule drew, turning its rates and timed lines into calls on the
 * simulated controllers; rates_ and nextSay_ go by the same index as the controllers.
 */
#include "tests/link/ScheduledTalk.h"

#include <cstdlib>

#include "tests/link/LinkTestKit.h"
#include "tests/sim/SimFamilyController.h"

namespace linktest {

ScheduledTalk::ScheduledTalk(const ScheduledLine& line, std::vector<sim::SimFamilyController*> sims,
                             double wireMsPerLine)
    : line_(line), sims_(std::move(sims)), rates_(UnaskedRates(line, wireMsPerLine)), nextSay_(sims_.size(), 0) {}

void ScheduledTalk::Say(std::uint64_t sinceStart) {
  if (!on_) return;
  for (std::size_t i = 0; i < sims_.size(); ++i) {
    const auto& says = line_.controllers[i].says;
    // The cursor moves past each line as it is said, so a late call says what fell due meanwhile,
    // and no line twice.
    for (std::size_t& next = nextSay_[i]; next < says.size() && says[next].first <= sinceStart; ++next)
      sims_[i]->SayNow(says[next].second);
  }
}

void ScheduledTalk::Set(bool on, std::uint64_t sinceStart) {
  if (on_ == on) return;
  on_ = on;
  for (std::size_t i = 0; i < sims_.size(); ++i) {
    const auto& says = line_.controllers[i].says;
    while (nextSay_[i] < says.size() && says[nextSay_[i]].first <= sinceStart) ++nextSay_[i];
    if (rates_[i] > 0) sims_[i]->TalkUnasked(on ? rates_[i] : -1);
  }
}

bool ScheduledTalk::BusyWire(double wireMsPerLine) const {
  double load = 0;
  for (const double rate : rates_) load += rate * wireMsPerLine / 1000.0;
  // Rates of 20 and 10 lines a second at 10 ms a line load the wire by 0.2 + 0.1 = 0.3, which
  // counts as busy.
  return load > 0.25;
}

void ReplugLine(LinkHarness& h, const std::function<void()>& tick) {
  // The port may not have met the loss yet: a poll or two does.
  for (int i = 0; i < 5; ++i) tick();
  h.line.Replug();
  ::setenv("QV_COM1", h.line.SlavePath().c_str(), 1);
}

}  // namespace linktest
