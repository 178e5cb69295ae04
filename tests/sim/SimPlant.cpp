#include "tests/sim/SimPlant.h"

#include <cmath>

namespace sim {

std::vector<long long> SimPlant::Samples(int torque, int n, double sampleTimeMs) const {
  const double steady = motor_.gain * torque;
  const double tau = motor_.timeConstantMs;
  // Position after t ms of a first-order velocity step from rest.
  const auto position = [&](double t) { return steady * (t - tau * (1.0 - std::exp(-t / tau))); };
  std::vector<long long> samples;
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
    last_.clear();
    return "TUNE3=-1";
  }
  last_ = Samples(torque, n - 1, sampleTimeMs);
  last_.insert(last_.begin(), torque);
  return "TUNE3=0";
}

std::vector<std::string> SimPlant::DataLines() const {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < last_.size(); ++i)
    lines.push_back("DATA" + std::to_string(i + 1) + "=" + std::to_string(last_[i]));
  return lines;
}

}  // namespace sim
