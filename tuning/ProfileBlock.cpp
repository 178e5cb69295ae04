/*
 * Each selected channel is scaled in place, curve by curve, over the first entries of the block.
 * The 256/vfactor step runs first on every chosen position or velocity curve; velocity then goes
 * through a second step to RPM, so the order of the two passes matters. Rounding happens after
 * each step, on single-precision values, and a zero divisor yields 0.
 */
#include "tuning/ProfileBlock.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Half away from zero, saturated so a wild value cannot overflow.
std::int32_t RoundToInt(float value) {
  if (!std::isfinite(value)) return 0;
  const double rounded = value > 0 ? std::trunc(static_cast<double>(value) + 0.5) : std::trunc(static_cast<double>(value) - 0.5);
  const double limit = std::numeric_limits<std::int32_t>::max();
  // The limit is held in double, which represents 2147483647 exactly; float would not.
  return static_cast<std::int32_t>(std::clamp(rounded, -limit - 1, limit));
}

// x in double, then single precision, then to an integer.
std::int32_t R(double x) { return RoundToInt(static_cast<float>(x)); }

template <typename Step>
void Each(std::array<std::int32_t, ProfileBlock::kEntries>& curve, int count, Step step) {
  for (int i = 0; i < count; ++i) curve[static_cast<std::size_t>(i)] = step(curve[static_cast<std::size_t>(i)]);
}

}  // namespace

void ConvertProfileBlock(ProfileBlock& block, std::int32_t mask) {
  // Limits a received count to the arrays; entries past it keep their raw values.
  const int count = std::clamp(block.m_nSampleCount, 0, ProfileBlock::kEntries);
  const bool velocity = mask & ProfileBlock::kVelocity;
  const bool positionError = mask & ProfileBlock::kPositionError;
  const bool torque = mask & ProfileBlock::kTorque;
  // A zero divisor leaves nothing to show rather than infinities.
  const double vfactor = block.m_nVfactor;
  auto scaled = [vfactor](double factor) {
    return [vfactor, factor](std::int32_t v) { return vfactor == 0 ? 0 : R(v * factor / vfactor); };
  };
  if (velocity) Each(block.m_anGraph1, count, scaled(16.0 * 256.0));
  if (positionError) Each(block.m_anGraph2, count, scaled(256.0));
  if (positionError || torque) Each(block.m_anExtra, count, scaled(256.0));
  if (velocity) {
    const double divisor = static_cast<double>(block.m_fSampleTime) * 16 * 20 * block.m_nPr * 4;
    const bool quarter = block.m_nCb2Flag != 0;
    const double rate = block.m_nRateConstant;
    // With sample time 1, m_nPr 1000 and rate 19531 the divisor is 1,280,000, so 1000 becomes 916,
    // or 229 when quartered before rounding.
    Each(block.m_anGraph1, count, [=](std::int32_t v) {
      if (divisor == 0) return std::int32_t{0};
      float w = static_cast<float>(v * 60.0 * rate / divisor);
      if (quarter) w = w / 4;
      return RoundToInt(w);
    });
  }
  if (torque) {
    auto& curve = velocity ? block.m_anGraph2 : block.m_anGraph1;
    // Truncates: 1023 gives 100, 512 gives 50. The 64-bit product cannot overflow.
    Each(curve, count, [](std::int32_t v) { return static_cast<std::int32_t>(static_cast<std::int64_t>(v) * 100 / 1023); });
  }
}
