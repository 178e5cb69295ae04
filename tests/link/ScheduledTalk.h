#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "tests/link/ScheduledLine.h"

namespace linktest {

class LinkHarness;

// The controllers' unasked talk as a schedule drew it: each at its rate, scaled to what the
// wire carries beside answers, and its lines at their moments.
class ScheduledTalk {
public:
  ScheduledTalk(const ScheduledLine& line, std::vector<sim::SimFamilyController*> sims, double wireMsPerLine);

  // The lines due by now, sinceStart ms into the schedule.
  void Say(std::uint64_t sinceStart);
  // What falls due while they are quiet is left unsaid.
  void Set(bool on, std::uint64_t sinceStart);
  bool On() const { return on_; }
  // The rate controller i talks at, lines a second.
  double Rate(std::size_t i) const { return rates_[i]; }
  // So much is said that an answer may wait long for the wire.
  bool BusyWire(double wireMsPerLine) const;

private:
  const ScheduledLine& line_;
  std::vector<sim::SimFamilyController*> sims_;
  std::vector<double> rates_;
  std::vector<std::size_t> nextSay_;
  bool on_ = false;
};

// The line is back on a new device after a loss, for the port to open it again; tick runs
// a millisecond of the schedule.
void ReplugLine(LinkHarness& h, const std::function<void()>& tick);

}  // namespace linktest
