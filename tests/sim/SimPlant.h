#pragma once
#include <string>
#include <vector>

namespace sim {

// A motor on a simulated KDV2x for its step tests: the velocity follows the test torque
// with a first-order lag, and each sample is the encoder counts moved during one sample
// time (a velocity in counts per sample). Its current loop answers a voltage step as the
// current-loop model of its IntDiv, c (z + d) / A(z), does.
class SimPlant {
public:
  struct Motor {
    double gain = 0.5;              // steady velocity in counts per ms for a torque of 1
    double timeConstantMs = 20.0;
    double velocityLimit = 1.0e9;   // counts per ms; a test that would pass it overflows
    double currentGain = 1.0;       // c of the current loop
    double currentStep = 2.0;       // the voltage of the current step test
  };

  // What the current step test measures, as DATA1..DATA8 give it.
  struct CurrentLoop {
    int intDiv = 1;          // 4 at 5 kHz PWM
    int bandwidthCode = 3;   // the controller's current-loop bandwidth
    int encoderCounts = 4000;  // per electrical period
  };

  explicit SimPlant(Motor motor) : motor_(motor) {}

  // The counts moved in each of the first n samples after a step to the torque.
  std::vector<long long> Samples(int torque, int n, double sampleTimeMs) const;
  // The velocity at the end of n samples passes the limit.
  bool Overflows(int torque, int n, double sampleTimeMs) const;

  // The answer to "TUNE3=<n>": -1 on overflow, else 0, and the n values for DATA.
  std::string StepTest(int torque, int n, double sampleTimeMs);
  // The first four currents after the step of the current step test.
  std::vector<double> CurrentSamples(int intDiv) const;
  // The current step test: DATA then gives the step, the loop's figures and four currents.
  void CurrentStepTest(const CurrentLoop& loop);

  // The lines "DATA<i>=<value>" of the last test. After TUNE3=n: DATA1 the test torque
  // (its readers put their own there or skip it), DATA2..DATAn the first n - 1 samples.
  // None before a test.
  std::vector<std::string> DataLines() const;

private:
  Motor motor_;
  std::vector<std::string> last_;  // the values of the last test
};

}  // namespace sim
