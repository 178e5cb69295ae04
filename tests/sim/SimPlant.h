#pragma once
#include <string>
#include <vector>

namespace sim {

// A motor on a simulated KDV2x for its step tests: the velocity follows the test torque
// with a first-order lag, and each sample is the encoder counts moved during one sample
// time (a velocity in counts per sample).
class SimPlant {
public:
  struct Motor {
    double gain = 0.5;              // steady velocity in counts per ms for a torque of 1
    double timeConstantMs = 20.0;
    double velocityLimit = 1.0e9;   // counts per ms; a test that would pass it overflows
  };

  explicit SimPlant(Motor motor) : motor_(motor) {}

  // The counts moved in each of the first n samples after a step to the torque.
  std::vector<long long> Samples(int torque, int n, double sampleTimeMs) const;
  // The velocity at the end of n samples passes the limit.
  bool Overflows(int torque, int n, double sampleTimeMs) const;

  // The answer to "TUNE3=<n>": -1 on overflow, else 0, and the n values for DATA.
  std::string StepTest(int torque, int n, double sampleTimeMs);
  // The n lines "DATA<i>=<value>" of the last step test: DATA1 the test torque (its readers
  // put their own there or skip it), DATA2..DATAn the first n - 1 samples; none before one.
  std::vector<std::string> DataLines() const;

private:
  Motor motor_;
  std::vector<long long> last_;  // the torque, then the samples
};

}  // namespace sim
