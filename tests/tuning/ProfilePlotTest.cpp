/*
 * Checks how a captured profile becomes a graph, from pixel arithmetic up to the finished plot
 * description. CGraphGeometry maps values to pixels and a pixel back to the nearest sample, and
 * NiceRange finds round axis bounds by way of steps like those of RoundNice. CProfilePlot takes a
 * block, a channel mask and the scale boxes; it uses the typed ranges, or with Auto Scale finds
 * its own and offers them back through BoxesAfter. Capture and Boxes build the inputs for the plot
 * tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "tuning/CGraphGeometry.h"
#include "tuning/CProfilePlot.h"
#include "tuning/NiceScale.h"

namespace {

using B = ProfileBlock;

// The margins are capped for a large window and shrink with a small one, down to nothing for an
// empty client area, which must not give negative values.
TEST(GraphGeometry, MarginsFollowTheClientSize) {
  struct Case {
    int width, height, left, right, vert;
  } cases[] = {
      {600, 300, 72, 30, 40},  // the profile window's plot
      {120, 60, 20, 20, 20},   // small: a sixth of each side
      {0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const CGraphGeometry g(c.width, c.height, GraphRanges{});
    EXPECT_EQ(g.Left(), c.left) << c.width;
    EXPECT_EQ(g.Right(), c.right) << c.width;
    EXPECT_EQ(g.VertMargin(), c.vert) << c.height;
  }
}

TEST(GraphGeometry, MapsTheRangesOntoTheBox) {
  // With the margins of a 600 by 300 window the box runs from x = 72 to 570 and from y = 40 to
  // 260. Time 500 of 1000 lies at 72 + 498 / 2 = 321. Pixel rows count downward, so the lowest
  // value has the largest y.
  const CGraphGeometry g(600, 300, GraphRanges{0, 1000, -100, 100, 0, 50});
  EXPECT_EQ(g.X(0), 72);
  EXPECT_EQ(g.X(1000), 570);
  EXPECT_EQ(g.X(500), 321);
  EXPECT_EQ(g.Y(1, -100), 260);
  EXPECT_EQ(g.Y(1, 100), 40);
  EXPECT_EQ(g.Y(1, 0), 150);
  EXPECT_EQ(g.Y(2, 25), 150);
}

// Equal bounds would divide by zero; wild values would not fit an int.
TEST(GraphGeometry, EqualBoundsAndWildValuesStayOnKnownPixels) {
  // Without a width every value goes to the start of the axis: the left edge for time, the bottom
  // edge for a curve.
  const CGraphGeometry flat(600, 300, GraphRanges{500, 500, 7, 7, 0, 1});
  EXPECT_EQ(flat.X(500), 72);
  EXPECT_EQ(flat.X(900), 72);
  EXPECT_EQ(flat.Y(1, 7), 260);
  const CGraphGeometry g(600, 300, GraphRanges{});
  // Converting nan or a float beyond the int range to int is undefined in C++, so such values need
  // a fixed or limited pixel. The limits must still lie far outside the window, so that a line
  // drawn to them leaves the box in the right direction.
  EXPECT_EQ(g.Y(1, std::numeric_limits<float>::quiet_NaN()), 0);
  EXPECT_LT(g.Y(1, 3e38f), -100000);
  EXPECT_GT(g.X(-3e38f), -2000000);
  // With a count of 0 the points may be null, and -1 says that there is no sample to show.
  EXPECT_EQ(flat.SampleAt(300, nullptr, 0), -1);
}

TEST(GraphGeometry, TheReadoutTakesTheNearestSampleAndClampsAtTheEnds) {
  // The samples are 10 apart, so the choice changes at 5 and 15: time 4 belongs to sample 0, time
  // 6 to sample 1 and time 16 to sample 2.
  const std::vector<GraphPoint> points{{0, 1, 2, 0}, {10, 3, 4, 0}, {20, 5, 6, 0}};
  const CGraphGeometry g(600, 300, GraphRanges{0, 20, 0, 100, 0, 100});
  struct Case {
    int x;
    int sample;
  } cases[] = {
      {g.X(4), 0}, {g.X(6), 1}, {g.X(12), 1}, {g.X(16), 2},
      {0, 0},    // left of the box: the first sample
      {599, 2},  // right of it: the last
  };
  for (const Case& c : cases) EXPECT_EQ(g.SampleAt(c.x, points.data(), 3), c.sample) << c.x;
  EXPECT_EQ(g.SampleAt(300, points.data(), 0), -1) << "no points";
  // Samples that end before the time range does.
  const CGraphGeometry wide(600, 300, GraphRanges{0, 100, 0, 100, 0, 100});
  // Pixel 500 stands for a time of about 86, far past the last sample at 20, so the readout stays
  // on that sample.
  EXPECT_EQ(wide.SampleAt(500, points.data(), 3), 2);
}

TEST(NiceScale, RoundsToOneOrTwoSignificantDigits) {
  // up means toward plus infinity, not away from zero: -5.7 goes up to -5 and down to -6. A
  // leading 1 may also stop at one and a half, so 1488.6 becomes 1500, but 151 is already past 150
  // and becomes 200.
  struct Case {
    float value;
    bool up;
    float rounded;
  } cases[] = {
      {57, true, 60}, {151, true, 200}, {5.7f, false, 5}, {-5.7f, false, -6}, {-5.7f, true, -5},
      {0, true, 0},   {0.57f, true, 0.6f}, {1000, true, 1000}, {1488.6f, true, 1500}, {-1037.2f, false, -1500},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(RoundNice(c.value, c.up), c.rounded) << c.value << " up " << c.up;
}

TEST(NiceScale, FindsRoundBoundsWithAGridLineThroughZero) {
  struct Case {
    float min, max;
    int divisions;
    float niceMin, niceMax;
  } cases[] = {
      {-37.2f, 1488.6f, 10, -400, 1600},  // grid interval 200, a line at 0
      {0, 1000, 20, 0, 1000},
      {4, 6, 10, 4, 6},  // equal bounds 5, widened by one on each side
      {-1, 1, 10, -1, 1},
      {999, 1001, 10, 0, 1500},
  };
  for (const Case& c : cases) {
    // NiceRange changes its first two arguments in place, so it gets copies and the table keeps
    // the data bounds for the messages.
    float min = c.min;
    float max = c.max;
    NiceRange(min, max, c.min, c.max, c.divisions);
    EXPECT_FLOAT_EQ(min, c.niceMin) << c.min << ".." << c.max;
    EXPECT_FLOAT_EQ(max, c.niceMax) << c.min << ".." << c.max;
  }
}

// Rounding overflows here; the restarts would go on for ever.
TEST(NiceScale, BoundsNearTheLimitOfFloatAreLeftAsTheyAre) {
  // The span of 6e38 is larger than the largest float, about 3.4e38, so it becomes infinite and no
  // finite grid interval can be derived from it.
  float min = -3e38f;
  float max = 3e38f;
  NiceRange(min, max, min, max, 10);
  EXPECT_FLOAT_EQ(min, -3e38f);
  EXPECT_FLOAT_EQ(max, 3e38f);
  float inf = std::numeric_limits<float>::infinity();
  float zero = 0;
  // An infinite bound must end the search as well, and the finite one beside it must not move.
  NiceRange(zero, inf, 0, inf, 20);
  EXPECT_EQ(zero, 0);
}

// Builds a block with samples 500 apart in time, so three samples cover 0 to 1000. graph2 must be
// at least as long as graph1, whose size sets the count for both.
ProfileBlock Capture(int mask, const std::vector<int>& graph1, const std::vector<int>& graph2) {
  ProfileBlock b;
  b.m_nChannelMask = mask;
  b.m_nSampleCount = static_cast<int>(graph1.size());
  for (std::size_t i = 0; i < graph1.size(); ++i) {
    b.m_anGraph1[i] = graph1[i];
    b.m_anGraph2[i] = graph2[i];
    b.m_afTime[i] = 500.0f * static_cast<float>(i);
  }
  return b;
}

// The four curve quantities have different ranges, so the range a curve ends up with tells which
// box it was taken from.
ProfileScales Boxes() {
  ProfileScales s;
  s.time = {0, 1000};
  s.velocity = {0, 1000};
  s.positionError = {-1000, 1000};
  s.torque = {-100, 100};
  s.power = {0, 50};
  return s;
}

// Covers all six pairs of the four channels; 0 means that the channel is not shown. Velocity takes
// curve 1 whenever it is present and position error takes curve 2. Torque gives way to velocity,
// and power has curve 1 just beside position error.
TEST(ProfilePlot, EachChannelHasItsCurve) {
  struct Case {
    int mask, velocity, torque, power, positionError;
  } cases[] = {
      {12, 1, 0, 0, 2}, {9, 1, 2, 0, 0}, {10, 1, 0, 2, 0}, {5, 0, 1, 0, 2}, {3, 0, 1, 2, 0}, {6, 0, 0, 1, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CProfilePlot::CurveOf(c.mask, B::kVelocity), c.velocity) << c.mask;
    EXPECT_EQ(CProfilePlot::CurveOf(c.mask, B::kTorque), c.torque) << c.mask;
    EXPECT_EQ(CProfilePlot::CurveOf(c.mask, B::kPower), c.power) << c.mask;
    EXPECT_EQ(CProfilePlot::CurveOf(c.mask, B::kPositionError), c.positionError) << c.mask;
  }
}

// A legend gives the size of one of ten divisions: -1000 to 1000 makes 200 per division and -100
// to 100 makes 20%. The stair curve is the one with torque and the midpoint curve the one with
// position error, 0 if the mask lacks them. A pair with power and no velocity or torque falls back
// to the plain graph names.
TEST(ProfilePlot, TheBoxesGiveTheRangesLegendsAndTheStairs) {
  struct Case {
    int mask;
    GraphRanges ranges;
    int stairs, midpoint;
    const char *legend1, *legend2, *name1, *name2;
  } cases[] = {
      {12, {0, 1000, 0, 1000, -1000, 1000}, 0, 2, "Velocity (100 RPM)", "Pos. Error (200)", "Velocity:",
       "Position Error:"},
      {9, {0, 1000, 0, 1000, -100, 100}, 2, 0, "Velocity (100 RPM)", "Torque (20%)", "Velocity:", "Torque:"},
      {5, {0, 1000, -100, 100, -1000, 1000}, 1, 2, "Torque (20%)", "Pos. Error (200)", "Torque:", "Position Error:"},
      {6, {0, 1000, 0, 50, -1000, 1000}, 0, 2, "Graph 1", "Graph 2", "Graph 1:", "Graph 2:"},
  };
  for (const Case& c : cases) {
    const CProfilePlot plot(Capture(c.mask, {1, 2}, {3, 4}), c.mask, false, Boxes());
    const GraphRanges& r = plot.Ranges();
    EXPECT_EQ(r.y1Min, c.ranges.y1Min) << c.mask;
    EXPECT_EQ(r.y1Max, c.ranges.y1Max) << c.mask;
    EXPECT_EQ(r.y2Min, c.ranges.y2Min) << c.mask;
    EXPECT_EQ(r.y2Max, c.ranges.y2Max) << c.mask;
    EXPECT_EQ(r.xMax, 1000) << c.mask;
    EXPECT_EQ(plot.StairCurve(), c.stairs) << c.mask;
    EXPECT_EQ(plot.MidpointCurve(), c.midpoint) << c.mask;
    EXPECT_EQ(plot.Legend(1), c.legend1) << c.mask;
    EXPECT_EQ(plot.Legend(2), c.legend2) << c.mask;
    EXPECT_EQ(plot.ReadoutName(0), "Time:");
    EXPECT_EQ(plot.ReadoutName(1), c.name1) << c.mask;
    EXPECT_EQ(plot.ReadoutName(2), c.name2) << c.mask;
    EXPECT_TRUE(plot.Drawable()) << c.mask;
    EXPECT_FALSE(plot.BoxesAfter()) << "the boxes keep what was typed";
  }
}

TEST(ProfilePlot, AutoScaleFindsRoundRangesAndWritesThemBack) {
  // The mask selects velocity and position error. Velocity from -37 to 1489 needs steps of 200 to
  // keep a grid line at zero, which gives -400 to 1600 and changes the legend from 100 to 200 RPM.
  const CProfilePlot plot(Capture(12, {-37, 700, 1489}, {5, 5, 5}), 12, true, Boxes());
  const GraphRanges& r = plot.Ranges();
  EXPECT_FLOAT_EQ(r.y1Min, -400);
  EXPECT_FLOAT_EQ(r.y1Max, 1600);
  EXPECT_FLOAT_EQ(r.y2Min, 4) << "equal values get a range one either side";
  EXPECT_FLOAT_EQ(r.y2Max, 6);
  EXPECT_FLOAT_EQ(r.xMin, 0);
  EXPECT_FLOAT_EQ(r.xMax, 1000) << "0..1000 in 20 divisions stays";
  EXPECT_EQ(plot.Legend(1), "Velocity (200 RPM)");
  EXPECT_FALSE(plot.StairCurve()) << "the staircase stays as it was";
  // Ends the test if nothing was written back, because the next line dereferences the result.
  ASSERT_TRUE(plot.BoxesAfter());
  const ProfileScales after = *plot.BoxesAfter();
  EXPECT_EQ(after.velocity.min, -400);
  EXPECT_EQ(after.velocity.max, 1600);
  EXPECT_EQ(after.positionError.min, 4);
  EXPECT_EQ(after.torque.min, -100) << "torque is not shown";
  EXPECT_EQ(after.time.max, 1000);
}

// Auto Scale rounds a capture near the ends of 32 bits past them, and an
// infinite time has no bound at all: the boxes show the nearest they hold.
TEST(ProfilePlot, AutoScaleKeepsTheBoxesWithin32Bits) {
  // The lowest int is written as a difference because 2147483648 by itself does not fit an int.
  ProfileBlock b = Capture(12, {-2147483647 - 1, 2147483647}, {0, 2147483600});
  b.m_afTime[1] = std::numeric_limits<float>::infinity();
  const CProfilePlot plot(b, 12, true, Boxes());
  ASSERT_TRUE(plot.BoxesAfter());
  const ProfileScales after = *plot.BoxesAfter();
  EXPECT_EQ(after.velocity.min, -2147483648.0f);
  // Floats just below 2^31 are 128 apart, so 2147483520 is the largest one that still converts to
  // a 32-bit int. The lower limit -2^31 is a float exactly.
  EXPECT_EQ(after.velocity.max, 2147483520.0f);
  EXPECT_EQ(after.positionError.max, 2147483520.0f);
  EXPECT_EQ(after.time.max, 2147483520.0f);
}

// The largest times and samples a file may hold still scale into the boxes.
TEST(ProfilePlot, TheLargestValuesOfAFileScaleWithinTheBoxes) {
  // The second pair differs by 1, but floats near 1e9 are 64 apart, so both values become the same
  // float. Scaling must still end with bounds that enclose the data, although adding 1 would
  // change nothing there.
  for (const std::vector<int>& values : {std::vector<int>{-1000000000, 1000000000}, std::vector<int>{999999999, 1000000000},
                                         std::vector<int>{0, 1000000000}, std::vector<int>{-1000000000, -999999999}}) {
    ProfileBlock b = Capture(12, values, values);
    b.m_afTime[1] = 1e9f;
    const CProfilePlot plot(b, 12, true, Boxes());
    const GraphRanges& r = plot.Ranges();
    for (const float bound : {r.xMin, r.xMax, r.y1Min, r.y1Max, r.y2Min, r.y2Max}) {
      EXPECT_GE(bound, -2147483648.0f) << values[0] << ".." << values[1];
      EXPECT_LE(bound, 2147483520.0f) << values[0] << ".." << values[1];
    }
    // The samples are compared after conversion to float, since the bounds are floats and cannot
    // tell neighbouring integers of this size apart.
    EXPECT_LE(r.y1Min, static_cast<float>(values[0]));
    EXPECT_GE(r.y1Max, static_cast<float>(values[1]));
  }
}

TEST(ProfilePlot, NegativeTimesAreWrittenBackAsZero) {
  ProfileBlock b = Capture(9, {0, 10}, {0, 50});
  b.m_afTime[0] = -30;
  b.m_afTime[1] = 90;
  const CProfilePlot plot(b, 9, true, Boxes());
  // The plot keeps the negative start so that the first sample stays inside the graph; just the
  // box shows 0.
  EXPECT_LT(plot.Ranges().xMin, 0);
  EXPECT_EQ(plot.BoxesAfter()->time.min, 0);
  // The box takes the bound without its fraction, and beside velocity torque belongs to the second
  // curve.
  EXPECT_EQ(plot.BoxesAfter()->torque.max, std::trunc(plot.Ranges().y2Max)) << "torque from its own curve";
}

TEST(ProfilePlot, ATypedRangeWithoutWidthIsNotDrawn) {
  struct Case {
    float min, max;
    bool ok;
  } cases[] = {{500, 500, false}, {600, 500, false}, {500, 600, true}};
  // The minimum must be strictly below the maximum. A reversed or empty time range stops the whole
  // drawing, yet leaves the check of the first curve's range true.
  for (const Case& c : cases) {
    ProfileScales boxes = Boxes();
    boxes.time = {c.min, c.max};
    const CProfilePlot plot(Capture(12, {1}, {2}), 12, false, boxes);
    EXPECT_EQ(plot.TimeOk(), c.ok) << c.min << ".." << c.max;
    EXPECT_EQ(plot.Drawable(), c.ok);
    EXPECT_TRUE(plot.Graph1Ok());
  }
  ProfileScales boxes = Boxes();
  // Mask 12 puts position error on curve 2, so its reversed range has to show up in that curve's
  // check.
  boxes.positionError = {5, -5};
  EXPECT_FALSE(CProfilePlot(Capture(12, {1}, {2}), 12, false, boxes).Graph2Ok());
}

TEST(ProfilePlot, NothingWithoutSamplesAndANanTimeIsReported) {
  EXPECT_FALSE(CProfilePlot(Capture(12, {}, {}), 12, true, Boxes()).HasSamples());
  ProfileBlock b = Capture(12, {1, 2}, {3, 4});
  // A nan time is reported through its own flag; it neither blocks drawing nor removes the sample,
  // so the point count stays equal to the sample count.
  b.m_afTime[1] = std::numeric_limits<float>::quiet_NaN();
  const CProfilePlot plot(b, 12, true, Boxes());
  EXPECT_TRUE(plot.SawNan());
  EXPECT_TRUE(plot.Drawable());
  EXPECT_EQ(plot.Points().size(), 2u);
}

}  // namespace
