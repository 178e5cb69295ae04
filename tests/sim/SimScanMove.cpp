/*
 * Works out a trapezoidal move in closed form and prints it as a recording. For each sample time
 * SampleLines asks At for the state, lets Channels turn it into two channel values, and adds the
 * counts moved. Only the setup is stored, so repeated calls give the same lines.
 */
#include "tests/sim/SimScanMove.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace sim {

namespace {

constexpr int kTorque = 1, kPower = 2, kPositionError = 4, kVelocity = 8;
constexpr double kFullTorque = 1023.0;

}  // namespace

std::uint64_t SimScanMove::DurationMs() const {
  // Rounds up to whole milliseconds: 3 samples of 0.5 ms take 2 ms.
  return static_cast<std::uint64_t>(std::ceil(std::max(0, setup_.samples) * std::max(0.0, setup_.sampleTimeMs)));
}

SimScanMove::State SimScanMove::At(double t) const {
  const double distance = std::fabs(static_cast<double>(End() - setup_.start));
  const double a = setup_.acceleration;
  // Also keeps the divisions by a and peak below from dividing by zero.
  if (distance == 0.0 || a <= 0.0 || setup_.velocity <= 0.0) return {0.0, 0.0, 0.0};
  // Without room to reach the maximum velocity the move turns at half way.
  const double peak = std::min(setup_.velocity, std::sqrt(a * distance));
  const double ramp = peak / a;
  // The two ramps together cover peak x ramp. For 200 counts at velocity 1000 and acceleration
  // 10000 the ramp is 0.1 s, the ramps cover 100 counts, and the cruise lasts 0.1 s.
  const double cruise = (distance - peak * ramp) / peak;
  const double total = 2.0 * ramp + cruise;
  // Holds from total onwards: at rest at the end position.
  State s{distance, 0.0, 0.0};
  if (t < ramp) {
    s = {a * t * t / 2.0, a * t, a};
  } else if (t < ramp + cruise) {
    s = {peak * ramp / 2.0 + peak * (t - ramp), peak, 0.0};
  } else if (t < total) {
    // The way down mirrors the way up, so it is measured back from the end.
    const double left = total - t;
    s = {distance - a * left * left / 2.0, a * left, -a};
  }
  const double sign = End() < setup_.start ? -1.0 : 1.0;
  return {sign * s.moved, sign * s.velocity, sign * s.acceleration};
}

std::vector<long long> SimScanMove::Channels(const State& s) const {
  // The motor lags by what its acceleration asks; the torque carries that and some friction.
  const double friction = s.velocity == 0.0 ? 0.0 : std::copysign(0.05, s.velocity);
  // Full acceleration asks half the torque: with friction 0.55 x 1023 gives 563, while cruising
  // leaves 51.
  const double share = setup_.acceleration > 0.0 ? s.acceleration / setup_.acceleration / 2.0 : 0.0;
  const long long torque = std::llround(std::clamp((share + friction) * kFullTorque, -kFullTorque, kFullTorque));
  const long long velocity = std::llround(s.velocity);
  const long long power = std::llround(std::fabs(s.velocity * static_cast<double>(torque)) / 1000.0);
  const long long error = std::llround(s.acceleration / 1000.0);
  std::vector<long long> chosen;
  if (setup_.channels & kVelocity) chosen.push_back(velocity);
  const std::pair<int, long long> byBit[] = {{kTorque, torque}, {kPower, power}, {kPositionError, error}};
  for (const auto& [bit, value] : byBit) {
    if (setup_.channels & bit) chosen.push_back(value);
  }
  // SampleLines reads exactly two entries: missing channels become 0 and extra ones are dropped.
  chosen.resize(2, 0);
  return chosen;
}

std::vector<std::string> SimScanMove::SampleLines() const {
  std::vector<std::string> lines;
  for (int i = 0; i < setup_.samples; ++i) {
    const State s = At(i * setup_.sampleTimeMs / 1000.0);
    const std::vector<long long> chosen = Channels(s);
    lines.push_back(std::to_string(chosen[0]));
    lines.push_back(std::to_string(chosen[1]));
    lines.push_back(std::to_string(std::llround(s.moved)));
  }
  return lines;
}

}  // namespace sim
