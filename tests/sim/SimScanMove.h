#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// The test move of a profile capture on a simulated KDV2x: from rest at the start position
// to the end of the scan distance with a trapezoidal velocity (the acceleration up to the
// maximum velocity, then back down), recorded from the start of the move.
class SimScanMove {
public:
  struct Setup {
    long long start = 0;        // counts
    long long distance = 0;     // counts; the end position when not relative
    bool relative = true;
    double velocity = 0.0;      // counts per second
    double acceleration = 0.0;  // counts per second squared
    int samples = 0;
    double sampleTimeMs = 1.0;
    int channels = 0;           // bit 1 torque, 2 power, 4 position error, 8 velocity
  };

  explicit SimScanMove(const Setup& setup) : setup_(setup) {}

  long long End() const { return setup_.relative ? setup_.start + setup_.distance : setup_.distance; }
  // How long the recording takes.
  std::uint64_t DurationMs() const;
  // Three whole-number lines per sample: the first and the second chosen channel (velocity
  // first when it is chosen, else in the order of their bits), then the counts moved.
  std::vector<std::string> SampleLines() const;

private:
  struct State {
    double moved;     // counts, signed like the move
    double velocity;  // counts per second
    double acceleration;
  };
  State At(double seconds) const;
  std::vector<long long> Channels(const State& s) const;

  Setup setup_;
};

}  // namespace sim
