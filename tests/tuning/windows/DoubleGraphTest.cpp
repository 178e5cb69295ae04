/*
 * Draws a graph of two curves into an image and checks single pixels, then checks the readout and
 * the range rules without looking at pixels. The fixture fixes the size at 600 x 300, so the pixel
 * positions written in the tests hold only for that size and its grid counts. A test usually sets
 * the ranges, plots points and renders, in that order, and takes the pixel of a value from the
 * graph's own geometry. The second curve is found by its magenta.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include <QColor>
#include <QImage>

#include "tuning/windows/CDoubleGraph.h"
#include "tuning/CGraphGeometry.h"

namespace {

const QColor kWhite(255, 255, 255);
const QColor kGrey(175, 175, 175);
const QColor kBlack(0, 0, 0);
const QColor kMagenta(255, 0, 255);

// The plot at 600 x 300: box from x 72 to 570 and y 40 to 260.
class DoubleGraphTest : public ::testing::Test {
protected:
  DoubleGraphTest() {
    graph.resize(600, 300);
    graph.SetGridCounts(20, 10);
  }
  QImage Render() {
    QImage image(600, 300, QImage::Format_RGB32);
    // Cyan is no colour the tests look for, so a pixel the graph left unpainted cannot pass for
    // its white background.
    image.fill(Qt::cyan);
    graph.render(&image);
    return image;
  }
  // SetPoints gets a bare pointer and a count, so the fixture owns the array and it outlives the
  // call.
  void Plot(const std::vector<GraphPoint>& p) {
    points = p;
    graph.SetPoints(points.data(), static_cast<int>(points.size()));
  }
  CGraphGeometry G() const { return graph.Geometry(); }
  static bool Is(const QImage& image, int x, int y, const QColor& colour) { return image.pixelColor(x, y) == colour; }
  // Magenta pixels inside the box, off its edges.
  static std::vector<QPoint> MagentaInBox(const QImage& image) {
    // The loops leave out the box's border, x 72 and 570 and y 40 and 260, where the axes and the
    // outer grid lines run.
    std::vector<QPoint> found;
    for (int y = 41; y < 260; ++y) {
      for (int x = 73; x < 570; ++x) {
        if (Is(image, x, y, kMagenta)) found.emplace_back(x, y);
      }
    }
    return found;
  }

  CDoubleGraph graph;
  std::vector<GraphPoint> points;
};

TEST_F(DoubleGraphTest, WithoutPointsGridAxesAndFrameStillShow) {
  const QImage image = Render();
  EXPECT_EQ(G().Left(), 72);
  EXPECT_EQ(G().Right(), 30);
  EXPECT_EQ(G().VertMargin(), 40);
  for (const QPoint corner : {QPoint(0, 0), QPoint(599, 0), QPoint(0, 299), QPoint(599, 299)}) {
    EXPECT_TRUE(Is(image, corner.x(), corner.y(), kBlack)) << "frame at " << corner.x() << "," << corner.y();
  }
  EXPECT_TRUE(Is(image, 72, 100, kBlack)) << "value axis";
  EXPECT_TRUE(Is(image, 300, 260, kBlack)) << "time axis";
  // The box is 498 wide with 20 columns, so a column is 24.9 and the first line falls at 72 +
  // 24.9, drawn at 96. The rows are 220 / 10 = 22 high, which puts the second line at 40 + 22 =
  // 62.
  EXPECT_TRUE(Is(image, 96, 100, kGrey)) << "first vertical grid line";
  EXPECT_TRUE(Is(image, 300, 62, kGrey)) << "second horizontal grid line";
  EXPECT_TRUE(Is(image, 300, 40, kGrey)) << "top grid line";
  for (const QPoint blank : {QPoint(310, 70), QPoint(71, 100), QPoint(585, 100), QPoint(300, 30), QPoint(300, 262)}) {
    EXPECT_TRUE(Is(image, blank.x(), blank.y(), kWhite)) << blank.x() << "," << blank.y();
  }
  EXPECT_TRUE(MagentaInBox(image).empty());
}

TEST_F(DoubleGraphTest, AZeroLineOnlyWhenTheRangeSpansZero) {
  // Row 150 is the middle of the box, where zero lies in a range such as -100 to 100. It is also a
  // grid line, 40 + 5 * 22, so without a zero line it stays grey.
  struct Case {
    float y1Min, y1Max, y2Min, y2Max;
    QColor row150;
  } cases[] = {
      {-100, 100, 0, 100, kBlack},
      {0, 100, -50, 50, kMagenta},
      {0, 100, 0, 100, kGrey},  // only the grid line there
  };
  Plot({{0, 50, 50, 0}});
  for (const Case& c : cases) {
    ASSERT_TRUE(graph.SetRanges(0, 100, c.y1Min, c.y1Max, c.y2Min, c.y2Max));
    const QImage image = Render();
    EXPECT_EQ(image.pixelColor(200, 150), c.row150) << c.y1Min << " " << c.y2Min;
    EXPECT_EQ(image.pixelColor(500, 150), c.row150) << c.y1Min << " " << c.y2Min;
  }
}

TEST_F(DoubleGraphTest, AStairCurveHasOnlySegmentsAlongTheAxes) {
  ASSERT_TRUE(graph.SetRanges(0, 1000, 0, 100, 0, 100));
  Plot({{100, 0, 10, 0}, {300, 0, 30, 0}, {500, 0, 80, 0}, {700, 0, 40, 0}, {900, 0, 60, 0}});
  std::set<int> columns, rows;
  for (const GraphPoint& p : points) {
    columns.insert(G().X(p.m_fTime));
    rows.insert(G().Y(2, p.m_fValue2));
  }
  auto offTheSteps = [&](const QImage& image) {
    int off = 0;
    // A pixel counts when it lies neither in the column of a sample's time nor in the row of a
    // sample's value, which a stair never needs.
    for (const QPoint& p : MagentaInBox(image)) off += !columns.count(p.x()) && !rows.count(p.y());
    return off;
  };
  graph.SetStairCurve(2);
  const QImage stairs = Render();
  EXPECT_EQ(offTheSteps(stairs), 0);
  EXPECT_TRUE(Is(stairs, G().X(300), G().Y(2, 10), kMagenta)) << "the corner before the first rise";
  EXPECT_GT(MagentaInBox(stairs).size(), 400u);
  graph.SetStairCurve(0);
  EXPECT_GT(offTheSteps(Render()), 100) << "straight lines between the points";
}

TEST_F(DoubleGraphTest, TheMidpointCurveIsDrawnHalfASampleEarlier) {
  ASSERT_TRUE(graph.SetRanges(0, 400, 0, 100, 0, 100));
  Plot({{0, 0, 20, 0}, {100, 0, 20, 0}, {200, 0, 20, 0}, {300, 0, 80, 0}, {400, 0, 80, 0}});
  auto magentaNearMiddle = [&](const QImage& image, int x) {
    // The second curve rises from 20 to 80 between times 200 and 300 and so passes 50, row 150, at
    // time 250. Half a sample earlier is time 200.
    for (int y = 140; y <= 160; ++y) {
      if (Is(image, x, y, kMagenta)) return true;
    }
    return false;
  };
  const QImage plain = Render();
  EXPECT_TRUE(magentaNearMiddle(plain, G().X(250)));
  EXPECT_FALSE(magentaNearMiddle(plain, G().X(200)));
  graph.SetMidpointCurve(2);
  const QImage moved = Render();
  EXPECT_TRUE(magentaNearMiddle(moved, G().X(200)));
  EXPECT_FALSE(magentaNearMiddle(moved, G().X(250)));
}

TEST_F(DoubleGraphTest, TheReadoutNamesTheNearestSampleAndClampsAtTheEnds) {
  ASSERT_TRUE(graph.SetRanges(0, 20, 0, 100, 0, 100));
  CDoubleGraph::Readout readout{"a", "b", "c"};
  EXPECT_FALSE(graph.ReadoutAt(300, readout)) << "no points";
  EXPECT_EQ(readout.time, "a");
  Plot({{0, 1.5f, -2, 0}, {10, 3, 4.25f, 0}, {20, 5, 6, 0}});
  Render();
  struct Case {
    int x;
    const char *time, *value1, *value2;
  } cases[] = {
      {G().X(12), "10.00", "3.00", "4.25"},
      {G().X(16), "20.00", "5.00", "6.00"},
      {0, "0.00", "1.50", "-2.00"},
      {599, "20.00", "5.00", "6.00"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(graph.ReadoutAt(c.x, readout));
    EXPECT_EQ(readout.time, c.time) << c.x;
    EXPECT_EQ(readout.value1, c.value1) << c.x;
    EXPECT_EQ(readout.value2, c.value2) << c.x;
  }
}

TEST_F(DoubleGraphTest, RangesWithAMinimumAboveTheMaximumAreRefused) {
  ASSERT_TRUE(graph.SetRanges(0, 10, 0, 10, 0, 10));
  // Only the last pair is wrong, yet the x maximum stays 10: a refused call changes none of the
  // ranges checked here.
  EXPECT_FALSE(graph.SetRanges(0, 20, 0, 20, 5, 4));
  EXPECT_EQ(graph.Ranges().xMax, 10);
  // Equal bounds are taken, and drawn without dividing by zero.
  EXPECT_TRUE(graph.SetRanges(500, 500, 0, 10, 0, 10));
  Plot({{500, 5, 5, 0}, {500, 6, 6, 0}});
  EXPECT_TRUE(Is(Render(), 72, 100, kBlack));
}

TEST_F(DoubleGraphTest, ReadoutNamesOutsideTheThreeAreIgnored) {
  EXPECT_EQ(graph.GetReadoutName(0), "Time:");
  graph.SetReadoutName(2, "Torque:");
  graph.SetReadoutName(3, "lost");
  EXPECT_EQ(graph.GetReadoutName(2), "Torque:");
  EXPECT_EQ(graph.GetReadoutName(3), "");
}

}  // namespace
