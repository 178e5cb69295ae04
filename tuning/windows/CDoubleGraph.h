#pragma once
#include <array>
#include <cstdint>

#include <QString>
#include <QWidget>

#include "tuning/CGraphGeometry.h"
#include "tuning/GraphPoint.h"
#include "tuning/GraphRanges.h"

class QPainter;

// The profile window's plot: two curves over one time axis in one box, each
// with its own value range; curve 1 and its numbers black, curve 2 magenta,
// grey grid, legends at the top. It draws the owner's points, which it does
// not own.
class CDoubleGraph : public QWidget {
  Q_OBJECT
public:
  explicit CDoubleGraph(QWidget* parent = nullptr);

  // False, changing nothing, when a minimum lies above its maximum. No repaint.
  bool SetRanges(float xMin, float xMax, float y1Min, float y1Max, float y2Min, float y2Max);
  const GraphRanges& Ranges() const { return ranges_; }
  void SetPoints(const GraphPoint* points, int count);
  int Count() const { return count_; }
  void SetGridCounts(int vertical, int horizontal);
  void SetLegend1(const QString& text) { legend1_ = text; }
  void SetLegend2(const QString& text) { legend2_ = text; }
  const QString& Legend1() const { return legend1_; }
  const QString& Legend2() const { return legend2_; }
  // Names 0..2 (time and the two curves); other indexes are ignored.
  void SetReadoutName(unsigned index, const QString& name);
  QString GetReadoutName(unsigned index) const;
  // 0 none, 1 or 2: that curve is drawn half a sample earlier.
  void SetMidpointCurve(int curve) { midpointCurve_ = curve; }
  // 0 none, 1 or 2: that curve is drawn as a staircase.
  void SetStairCurve(std::uint8_t curve) { stairCurve_ = curve; }
  std::uint8_t StairCurve() const { return stairCurve_; }

  struct Readout {
    QString time, value1, value2;
  };
  // The sample under client pixel x, by the margins of the last paint;
  // false without points.
  bool ReadoutAt(int x, Readout& readout) const;

  // The margins and mapping for the current size.
  CGraphGeometry Geometry() const;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  void DrawGrid(QPainter& p, const CGraphGeometry& g) const;
  void DrawAxes(QPainter& p, const CGraphGeometry& g) const;
  void DrawValueNumbers(QPainter& p, const CGraphGeometry& g, int fontHeight) const;
  void DrawTimeNumbers(QPainter& p, const CGraphGeometry& g, int fontHeight) const;
  void DrawLegends(QPainter& p, const CGraphGeometry& g, int fontHeight) const;
  void DrawCurve(QPainter& p, const CGraphGeometry& g, int curve) const;

  const GraphPoint* points_ = nullptr;
  int count_ = 0;
  int midpointCurve_ = 0;
  std::uint8_t stairCurve_ = 0;
  GraphRanges ranges_;
  int hGridLines_ = 0;
  int vGridLines_ = 0;
  QString legend1_ = QStringLiteral("Graph 1");
  QString legend2_ = QStringLiteral("Graph 2");
  std::array<QString, 3> readoutNames_{QStringLiteral("Time:"), QString(), QString()};
  CGraphGeometry painted_;
  bool everPainted_ = false;
};
