/*
 * Turns one capture and the scale boxes into the data a plot needs. The constructor does it in one
 * pass: ranges start from the boxes or empty, the points are copied and may widen them, and the
 * tidied ranges then feed the legends, the returned box values and the drawable flags. CurveOf
 * decides which of the two curves a channel occupies for ranges, names and boxes alike, so they
 * agree.
 */
#include "tuning/CProfilePlot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tuning/NiceScale.h"

namespace {

using B = ProfileBlock;

// Automatic scaling starts from an empty range that every point widens.
constexpr float kEmptyMin = 100000;
constexpr float kEmptyMax = -100000;
// The 32-bit integers nearest the ends that a float holds.
constexpr float kLowestBox = -2147483648.0f;
constexpr float kHighestBox = 2147483520.0f;

bool Has(int mask, int channel) { return (mask & channel) != 0; }

// A NaN value leaves both bounds alone, because std::min and std::max return their first argument
// when the comparison is false.
void Grow(float& min, float& max, float value) {
  min = std::min(min, value);
  max = std::max(max, value);
}

// A bound that is not a number is 0; a found range without width gets one
// on each side (typed equal bounds stay, and are refused).
void TidyRange(float& min, float& max, bool found) {
  if (std::isnan(min)) min = 0;
  if (std::isnan(max)) max = 0;
  if (!found || min != max) return;
  min -= 1;
  max += 1;
}

// NiceRange changes the bounds by reference and still needs the original data ends to check that
// they stay covered, hence the copies.
void Nice(float& min, float& max, int divisions) {
  const float dataMin = min;
  const float dataMax = max;
  NiceRange(min, max, dataMin, dataMax, divisions);
}

// The value of one grid interval, "%g".
std::string Interval(const char* format, float min, float max) {
  char text[96];
  std::snprintf(text, sizeof text, format, static_cast<double>((max - min) / 10));
  return text;
}

}  // namespace

// With mask 12 and no velocity bit in it, channel 4 finds no lower bit set and gets curve 1;
// channel 8 finds bit 4 and gets curve 2.
int CProfilePlot::CurveOf(int mask, int channel) {
  if (!Has(mask, channel)) return 0;
  if (channel == B::kVelocity) return 1;
  if (Has(mask, B::kVelocity)) return 2;
  // Without velocity graph 1 holds the chosen channel with the lower bit.
  return (mask & (channel - 1)) == 0 ? 1 : 2;
}

CProfilePlot::CProfilePlot(const ProfileBlock& block, int mask, bool autoScale, const ProfileScales& boxes) {
  // Without samples the defaults stay, so Drawable() is true; HasSamples() tells this case apart.
  if (block.m_nSampleCount <= 0) return;
  if (autoScale) {
    ranges_ = {kEmptyMin, kEmptyMax, kEmptyMin, kEmptyMax, kEmptyMin, kEmptyMax};
  } else {
    TakeBoxes(mask, boxes);
  }
  TakePoints(block, autoScale);
  // Tidy needs the ranges TakePoints found, and Name and WriteBack need the final ones: a legend
  // shows a tenth of its range.
  Tidy(autoScale);
  Name(mask);
  if (autoScale) WriteBack(mask, boxes);
  timeOk_ = ranges_.xMin < ranges_.xMax;
  graph1Ok_ = ranges_.y1Min < ranges_.y1Max;
  graph2Ok_ = ranges_.y2Min < ranges_.y2Max;
  midpointCurve_ = Has(mask, B::kPositionError) ? 2 : 0;
}

void CProfilePlot::TakeBoxes(int mask, const ProfileScales& boxes) {
  ranges_ = {boxes.time.min, boxes.time.max, 0, 0, 0, 0};
  // A hidden channel maps to curve 0 and sets nothing; when two channels share a curve, the later
  // call wins.
  auto take = [&](int channel, const ProfileScales::Range& range) {
    const int curve = CurveOf(mask, channel);
    if (curve == 1) ranges_.y1Min = range.min, ranges_.y1Max = range.max;
    if (curve == 2) ranges_.y2Min = range.min, ranges_.y2Max = range.max;
  };
  take(B::kVelocity, boxes.velocity);
  take(B::kPositionError, boxes.positionError);
  // No box is meant for power; the disabled power boxes serve.
  take(B::kPower, boxes.power);
  take(B::kTorque, boxes.torque);
  // Set only with typed scales, so automatic scaling leaves the stair curve without a value; 0
  // means torque is not shown.
  stairCurve_ = CurveOf(mask, B::kTorque);
}

void CProfilePlot::TakePoints(const ProfileBlock& block, bool autoScale) {
  const int count = std::min(block.m_nSampleCount, B::kEntries);
  points_.resize(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const auto at = static_cast<std::size_t>(i);
    GraphPoint& p = points_[at];
    p.m_fTime = block.m_afTime[at];
    p.m_fValue1 = static_cast<float>(block.m_anGraph1[at]);
    p.m_fValue2 = static_cast<float>(block.m_anGraph2[at]);
    if (std::isnan(p.m_fTime)) sawNan_ = true;
    if (!autoScale) continue;
    Grow(ranges_.xMin, ranges_.xMax, p.m_fTime);
    Grow(ranges_.y1Min, ranges_.y1Max, p.m_fValue1);
    Grow(ranges_.y2Min, ranges_.y2Max, p.m_fValue2);
  }
}

void CProfilePlot::Tidy(bool autoScale) {
  // With automatic scaling a flat curve at 5 becomes 4 to 6 here, so Nice gets a range with width.
  TidyRange(ranges_.xMin, ranges_.xMax, autoScale);
  TidyRange(ranges_.y1Min, ranges_.y1Max, autoScale);
  TidyRange(ranges_.y2Min, ranges_.y2Max, autoScale);
  if (!autoScale) return;
  Nice(ranges_.xMin, ranges_.xMax, kTimeDivisions);
  Nice(ranges_.y1Min, ranges_.y1Max, kValueDivisions);
  Nice(ranges_.y2Min, ranges_.y2Max, kValueDivisions);
}

void CProfilePlot::Name(int mask) {
  auto name = [&](int channel, const char* readout, const char* legend) {
    const int curve = CurveOf(mask, channel);
    if (curve == 0) return;
    names_[static_cast<std::size_t>(curve)] = readout;
    legends_[static_cast<std::size_t>(curve - 1)] =
        curve == 1 ? Interval(legend, ranges_.y1Min, ranges_.y1Max) : Interval(legend, ranges_.y2Min, ranges_.y2Max);
  };
  name(B::kVelocity, "Velocity:", "Velocity (%g RPM)");
  name(B::kPositionError, "Position Error:", "Pos. Error (%g)");
  name(B::kTorque, "Torque:", "Torque (%g%%)");
  // Comes last because power replaces the names and legends set above for both curves.
  if (!Has(mask, B::kPower)) return;
  legends_ = {"Graph 1", "Graph 2"};
  names_[1] = "Graph 1:";
  names_[2] = "Graph 2:";
}

void CProfilePlot::WriteBack(int mask, const ProfileScales& boxes) {
  ProfileScales after = boxes;
  // The boxes hold 32-bit integers: a bound past them shows as the nearest.
  auto whole = [](float v) { return std::isnan(v) ? 0.0f : std::clamp(std::trunc(v), kLowestBox, kHighestBox); };
  auto range = [&](int curve) -> ProfileScales::Range {
    if (curve == 1) return {whole(ranges_.y1Min), whole(ranges_.y1Max)};
    return {whole(ranges_.y2Min), whole(ranges_.y2Max)};
  };
  // The range lambda treats every curve but 1 as curve 2, so the Has tests must keep curve 0 away
  // from it.
  if (Has(mask, B::kVelocity)) after.velocity = range(CurveOf(mask, B::kVelocity));
  if (Has(mask, B::kPositionError)) after.positionError = range(CurveOf(mask, B::kPositionError));
  if (Has(mask, B::kTorque)) after.torque = range(CurveOf(mask, B::kTorque));
  // The time boxes show at least 0, while ranges_ keeps its sign and fractions.
  after.time = {std::max(0.0f, whole(ranges_.xMin)), std::max(0.0f, whole(ranges_.xMax))};
  boxesAfter_ = after;
}
