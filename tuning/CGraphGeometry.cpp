/*
 * Maps between plot values and client-area pixels. Drawing goes from a time or value through
 * Fraction, which places it within its range, and Pixel, which bounds the result; the way back
 * goes from a pixel through TimeAt to SampleAt. Margins and ranges are set at construction, so a
 * new size needs a new object.
 */
#include "tuning/CGraphGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

// Far beyond any screen, yet safe to turn into an int.
constexpr double kPixelLimit = 1e6;

// A range without width would divide by zero: its values sit at its start.
double Fraction(float value, float min, float max) {
  const double span = static_cast<double>(max) - min;
  if (span == 0 || !std::isfinite(span)) return 0;
  return (static_cast<double>(value) - min) / span;
}

int Pixel(double position) {
  // std::clamp passes a NaN through, and converting that to int is undefined.
  if (std::isnan(position)) return 0;
  return static_cast<int>(std::trunc(std::clamp(position, -kPixelLimit, kPixelLimit)));
}

}  // namespace

// A width of 600 gives side margins of 72 and 30, a width of 120 gives 20 and 20.
CGraphGeometry::CGraphGeometry(int width, int height, const GraphRanges& ranges)
    : width_(width), height_(height), left_(std::min(width / 6, 72)), right_(std::min(width / 6, 30)),
      vert_(2 * std::min(height / 6, 20)), ranges_(ranges) {}

int CGraphGeometry::X(float time) const {
  return Pixel(left_ + Fraction(time, ranges_.xMin, ranges_.xMax) * PlotWidth());
}

int CGraphGeometry::Y(int curve, float value) const {
  const float min = curve == 1 ? ranges_.y1Min : ranges_.y2Min;
  const float max = curve == 1 ? ranges_.y1Max : ranges_.y2Max;
  return Pixel(Bottom() - Fraction(value, min, max) * PlotHeight());
}

float CGraphGeometry::TimeAt(int x) const {
  const int width = PlotWidth();
  const float span = ranges_.xMax - ranges_.xMin;
  const float t = width > 0 ? ranges_.xMin + static_cast<float>(x - left_) / static_cast<float>(width) * span
                            : ranges_.xMin;
  return std::clamp(t, ranges_.xMin, std::max(ranges_.xMin, ranges_.xMax));
}

int CGraphGeometry::SampleAt(int x, const GraphPoint* points, int count) const {
  if (!points || count <= 0) return -1;
  const float t = TimeAt(x);
  // Times must ascend. With samples at 0 and 10, time 4 picks the first; a tie at 5 picks the
  // later.
  int i = 0;
  while (i < count && points[i].m_fTime < t) ++i;
  if (i >= count) return count - 1;
  if (i > 0 && t - points[i - 1].m_fTime < points[i].m_fTime - t) return i - 1;
  return i;
}
