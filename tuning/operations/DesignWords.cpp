/*
 * Checks the gain and the VFACTOR of a design against fixed ranges and words the refusal for the
 * first one that fails. The gain is tested after ScaledGain, the VFACTOR as it stands in the
 * array.
 */
#include "tuning/operations/DesignWords.h"

#include <cmath>
#include <cstdio>

namespace design_words {

namespace {

// The common gain factor x 1024 a KDV2x takes.
constexpr double kLowestGain = 32;
constexpr double kHighestGain = 32767;
constexpr std::size_t kGainWord = 17;
constexpr std::size_t kVfactorWord = 29;

}  // namespace

double ScaledGain(std::int32_t word17, float vfactorRatio) {
  // The fraction goes before the range is checked: 1001 at a ratio of 0.5 gives 500.5 and then
  // 500, and a product of 31.9 becomes 31 and is refused.
  return std::trunc(static_cast<double>(static_cast<float>(word17) * vfactorRatio));
}

std::optional<std::string> Refusal(const Words& words, float vfactorRatio) {
  char text[160];
  const double gain = ScaledGain(words[kGainWord], vfactorRatio);
  // Written as a negated in-range test so that a NaN gain, which fails both comparisons, is
  // refused too.
  if (!(gain >= kLowestGain && gain <= kHighestGain)) {
    std::snprintf(text, sizeof text, "Filter Parameters NOT sent:\r\nthe gain factor of params.bin (%.0f) is outside %.0f..%.0f",
                  gain, kLowestGain, kHighestGain);
    return text;
  }
  const std::int32_t vfactor = words[kVfactorWord];
  if (vfactor < kLowestVfactor || vfactor > kHighestVfactor) {
    std::snprintf(text, sizeof text, "Filter Parameters NOT sent:\r\nthe VFACTOR of params.bin (%i) is outside %i..%i",
                  static_cast<int>(vfactor), static_cast<int>(kLowestVfactor), static_cast<int>(kHighestVfactor));
    return text;
  }
  return std::nullopt;
}

}  // namespace design_words
