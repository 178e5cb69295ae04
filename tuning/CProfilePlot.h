#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "tuning/GraphPoint.h"
#include "tuning/GraphRanges.h"
#include "tuning/ProfileBlock.h"
#include "tuning/ProfileScales.h"

// What the profile window hands its plot for one capture: the points, the
// ranges (from the scale boxes or found automatically), legends, read-out
// names, which curve is drawn as stairs or half a sample earlier, and
// whether each range can be drawn at all.
class CProfilePlot {
public:
  static constexpr int kTimeDivisions = 20;
  static constexpr int kValueDivisions = 10;

  // mask: the channels shown. Without samples there is nothing to plot.
  CProfilePlot(const ProfileBlock& block, int mask, bool autoScale, const ProfileScales& boxes);

  // 1 or 2: the curve that holds channel (one bit of the mask); 0 when it is not shown.
  static int CurveOf(int mask, int channel);

  bool HasSamples() const { return !points_.empty(); }
  const std::vector<GraphPoint>& Points() const { return points_; }
  const GraphRanges& Ranges() const { return ranges_; }
  // No value: the staircase curve stays as it was.
  std::optional<int> StairCurve() const { return stairCurve_; }
  int MidpointCurve() const { return midpointCurve_; }
  const std::string& Legend(int curve) const { return legends_[curve == 1 ? 0 : 1]; }
  // 0 time, 1 and 2 the curves.
  const std::string& ReadoutName(int index) const { return names_[index]; }
  bool TimeOk() const { return timeOk_; }
  bool Graph1Ok() const { return graph1Ok_; }
  bool Graph2Ok() const { return graph2Ok_; }
  bool Drawable() const { return timeOk_ && graph1Ok_ && graph2Ok_; }
  // A sample's time was not a number.
  bool SawNan() const { return sawNan_; }
  // With automatic scaling, what the scale boxes show afterwards.
  std::optional<ProfileScales> BoxesAfter() const { return boxesAfter_; }

private:
  void TakeBoxes(int mask, const ProfileScales& boxes);
  void TakePoints(const ProfileBlock& block, bool autoScale);
  void Tidy(bool autoScale);
  void Name(int mask);
  void WriteBack(int mask, const ProfileScales& boxes);

  std::vector<GraphPoint> points_;
  GraphRanges ranges_;
  std::optional<int> stairCurve_;
  int midpointCurve_ = 0;
  std::array<std::string, 2> legends_{"Graph 1", "Graph 2"};
  std::array<std::string, 3> names_{"Time:", "", ""};
  bool timeOk_ = true;
  bool graph1Ok_ = true;
  bool graph2Ok_ = true;
  bool sawNan_ = false;
  std::optional<ProfileScales> boxesAfter_;
};
