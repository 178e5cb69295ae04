#pragma once
// The steps of a lifetime row: the undisturbed run's commands on the
// simulated line are counted, then a fresh run is driven to each step and the
// row's victim deleted there; what is left must end, fall quiet and hold no lock.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "tests/app/FrameHarness.h"

namespace apptest {

class LifetimeSteps {
public:
  // A command queued before the victim went may still go out this long after.
  static constexpr int kGraceMs = 100;

  // heard: how many commands the simulated controller at address has heard.
  LifetimeSteps(FrameHarness& h, std::function<std::size_t()> heard, int address = 0);

  // Every step of a run of the given commands up to the last; six of a long one, spread.
  static std::vector<std::size_t> Of(std::size_t commands);
  // tryStep at each of those steps, until one fails fatally.
  static void ForEach(std::size_t commands,
                      const std::function<void(std::size_t step, const std::string& where)>& tryStep);

  // The operation starts now: its commands count from here.
  void Mark();
  std::size_t Sent() const;
  // The clock moves until step commands went out, or for maxMs when the run ends short.
  void RunTo(std::size_t step, int maxMs);

  // The operation ends within withinMs, the line falls quiet and no lock
  // stays held; once the frame went, the line falls quiet.
  void ExpectAllEnded(const std::function<bool()>& ended, int withinMs, const std::string& where,
                      int graceMs = kGraceMs) const;
  void ExpectEnds(const std::function<bool()>& ended, int withinMs, const std::string& where) const;
  void ExpectQuiet(const std::string& where, int graceMs = kGraceMs) const;
  void ExpectUnlocked(const std::string& where) const;

private:
  FrameHarness& h_;
  std::function<std::size_t()> heard_;
  int address_;
  std::size_t before_ = 0;
};

}  // namespace apptest
