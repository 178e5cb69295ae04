#include "tuning/NiceScale.h"

#include <cmath>

namespace {

// Each restart widens the range by a tenth; far fewer rounds than this settle.
constexpr int kMaxRounds = 64;

// 2|v| to a whole number away from it, then halved.
float RoundHalves(float magnitude, bool up) {
  const float doubled = 2 * magnitude;
  if (doubled == std::trunc(doubled)) return magnitude;
  return std::trunc(doubled + (up ? 1.0f : -1.0f)) / 2;
}

// The largest power of ten not above a, at least 1.
float PowerOfTen(float a) {
  float m = 1;
  for (a /= 10; std::trunc(a) != 0; a /= 10) m *= 10;
  return m;
}

struct Moved {
  bool moved = false;
  float* bound = nullptr;
};

// The bound nearer 0 moves away from the other by m while it stays within 10 m.
Moved MoveSmallerBound(float& min, float& max, float m) {
  Moved move;
  move.bound = std::fabs(max) > std::fabs(min) ? &min : &max;
  float& b = *move.bound;
  if (b > 0 && b + m < 10 * m) {
    b += m;
    move.moved = true;
  } else if (b <= 0 && b - m > -10 * m) {
    b -= m;
    move.moved = true;
  }
  return move;
}

bool Fits(float min, float max, float shift, float dataMin, float dataMax) {
  return min - shift <= dataMin && max - shift >= dataMax;
}

// True when the bounds are final; false when they were widened for another round.
bool Settle(float& min, float& max, float dataMin, float dataMax, int divisions) {
  const float m = PowerOfTen(std::fmax(std::fabs(min), std::fabs(max)));
  const Moved move = MoveSmallerBound(min, max, m);
  max = RoundNice(max, true);
  min = RoundNice(min, false);
  if (move.moved) *move.bound += *move.bound <= 0 ? m : -m;
  const float span = max - min;
  if (span == 0) return true;
  float whole;
  float f = std::modf(max / span * static_cast<float>(divisions), &whole);
  if (f == 0) return true;
  if (f > 0.5f) f -= 1;
  for (int attempt = 0; attempt < 2; ++attempt, f -= 1) {
    const float shift = span / static_cast<float>(divisions) * f;
    if (Fits(min, max, shift, dataMin, dataMax)) {
      min -= shift;
      max -= shift;
      return true;
    }
  }
  min -= span / 20;
  max += span / 20;
  return false;
}

}  // namespace

float RoundNice(float value, bool up) {
  if (value == 0 || !std::isfinite(value)) return value;
  const bool negative = value < 0;
  // Rounding a negative number upward rounds its magnitude down.
  const bool magnitudeUp = negative ? !up : up;
  float v = std::fabs(value);
  int k = 0;
  if (v > 1) {
    for (; v / 10 > 1; ++k) v /= 10;
    v = RoundHalves(v, magnitudeUp);
    for (; k > 0; --k) v *= 10;
  } else {
    for (; v < 1; ++k) v *= 10;
    v = RoundHalves(v, magnitudeUp);
    for (; k > 0; --k) v /= 10;
  }
  return negative ? -v : v;
}

void NiceRange(float& min, float& max, float dataMin, float dataMax, int divisions) {
  if (!std::isfinite(min) || !std::isfinite(max) || divisions <= 0) return;
  const float givenMin = min;
  const float givenMax = max;
  for (int round = 0; round < kMaxRounds; ++round) {
    const bool settled = Settle(min, max, dataMin, dataMax, divisions);
    // Near the limits of float the rounding overflows: keep what was given.
    if (!std::isfinite(min) || !std::isfinite(max)) {
      min = givenMin;
      max = givenMax;
      return;
    }
    if (settled) return;
  }
}
