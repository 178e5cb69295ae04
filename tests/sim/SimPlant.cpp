/*
 * Computes what a simulated motor would record in a velocity step test and a current step test.
 * Each test replaces last_ with its settings followed by its samples as text, and DataLines then
 * numbers that record from DATA1, so it reports the latest test only.
 */
#include "tests/sim/SimPlant.h"

#include <cmath>
#include <cstdio>

namespace sim {

std::vector<long long> SimPlant::Samples(int torque, int n, double sampleTimeMs) const {
  const double steady = motor_.gain * torque;
  const double tau = motor_.timeConstantMs;
  // Position after t ms of a first-order velocity step from rest.
  const auto position = [&](double t) { return steady * (t - tau * (1.0 - std::exp(-t / tau))); };
  std::vector<long long> samples;
  // A sample is the distance covered in one interval, not the position. With steady 10, tau 10 and
  // 10 ms samples, the positions 36.8 and 113.5 give 37 and 77.
  for (int i = 1; i <= n; ++i)
    samples.push_back(std::llround(position(i * sampleTimeMs) - position((i - 1) * sampleTimeMs)));
  return samples;
}

bool SimPlant::Overflows(int torque, int n, double sampleTimeMs) const {
  const double t = n * sampleTimeMs;
  return motor_.gain * torque * (1.0 - std::exp(-t / motor_.timeConstantMs)) > motor_.velocityLimit;
}

std::string SimPlant::StepTest(int torque, int n, double sampleTimeMs) {
  if (Overflows(torque, n, sampleTimeMs)) {
    // Drops the earlier record, so DataLines is empty after an overflow.
    last_.clear();
    return "TUNE3=-1";
  }
  last_ = {std::to_string(torque)};
  // The torque takes the first place, so n - 1 samples make n lines.
  for (const long long sample : Samples(torque, n - 1, sampleTimeMs)) last_.push_back(std::to_string(sample));
  return "TUNE3=0";
}

std::vector<double> SimPlant::CurrentSamples(int intDiv) const {
  // The corrected model of the current loop: A = z^2 - 1.2z + 0.2 and d = 8 at IntDiv 1,
  // A = z^2 - z and d = 2 otherwise.
  const bool full = intDiv == 1;
  const double a1 = full ? 1.2 : 1.0;
  const double a2 = full ? -0.2 : 0.0;
  const double d = full ? 8.0 : 2.0;
  const double b = motor_.currentGain * motor_.currentStep;
  std::vector<double> y{0.0};
  for (int k = 1; k <= 4; ++k) {
    const double before = k >= 2 ? y[static_cast<std::size_t>(k - 2)] : 0.0;
    // The d term joins one step late. With b = 1 at IntDiv 1, y runs 1, then 1.2 + 9 = 10.2.
    const double input = b * (1.0 + (k >= 2 ? d : 0.0));
    y.push_back(a1 * y.back() + a2 * before + input);
  }
  // Removes the zero that only seeded the recursion.
  y.erase(y.begin());
  return y;
}

void SimPlant::CurrentStepTest(const CurrentLoop& loop) {
  const auto fixed = [](double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return std::string(text);
  };
  last_ = {fixed(motor_.currentStep), std::to_string(loop.bandwidthCode), std::to_string(loop.encoderCounts),
           std::to_string(loop.intDiv)};
  for (const double current : CurrentSamples(loop.intDiv)) last_.push_back(fixed(current));
}

std::vector<std::string> SimPlant::DataLines() const {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < last_.size(); ++i) lines.push_back("DATA" + std::to_string(i + 1) + "=" + last_[i]);
  return lines;
}

}  // namespace sim
