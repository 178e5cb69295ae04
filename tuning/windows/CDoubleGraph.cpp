/*
 * Paints two value curves over a shared time axis and answers which sample lies under a pixel. The
 * setters store ranges, points, grid counts and names without asking for a repaint, so the caller
 * triggers one when the data has changed. A paint builds one geometry from the widget's size and
 * the ranges and hands it to each drawing step. It also keeps that geometry, so that a later
 * readout uses the layout the user is looking at.
 */
#include "tuning/windows/CDoubleGraph.h"

#include <algorithm>

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

namespace {

const QColor kBackground(255, 255, 255);
const QColor kGrid(175, 175, 175);
const QColor kBlack(0, 0, 0);
const QColor kMagenta(255, 0, 255);

QString Number(float value) { return QString::asprintf("%.2f", static_cast<double>(value)); }

// Any curve number other than 1 selects the second value.
float Value(const GraphPoint& point, int curve) { return curve == 1 ? point.m_fValue1 : point.m_fValue2; }

}  // namespace

CDoubleGraph::CDoubleGraph(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("id1088"));
  // The paint fills everything itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

bool CDoubleGraph::SetRanges(float xMin, float xMax, float y1Min, float y1Max, float y2Min, float y2Max) {
  // Equal limits pass; only a minimum above its maximum is refused. The check covers all three
  // pairs before anything is stored, so a refused call leaves the old ranges whole.
  if (xMin > xMax || y1Min > y1Max || y2Min > y2Max) return false;
  ranges_ = {xMin, xMax, y1Min, y1Max, y2Min, y2Max};
  return true;
}

// Stores the pointer, not the points: the owner must keep the array alive and call again when it
// moves or its length changes. A negative count becomes 0, which draws no curve and gives no
// readout.
void CDoubleGraph::SetPoints(const GraphPoint* points, int count) {
  points_ = points;
  count_ = std::max(count, 0);
}

void CDoubleGraph::SetGridCounts(int vertical, int horizontal) {
  vGridLines_ = vertical;
  hGridLines_ = horizontal;
}

void CDoubleGraph::SetReadoutName(unsigned index, const QString& name) {
  // The index is unsigned, so a negative argument turns into a huge number and is ignored like any
  // other beyond the last name.
  if (index < readoutNames_.size()) readoutNames_[index] = name;
}

QString CDoubleGraph::GetReadoutName(unsigned index) const {
  return index < readoutNames_.size() ? readoutNames_[index] : QString();
}

CGraphGeometry CDoubleGraph::Geometry() const { return CGraphGeometry(width(), height(), ranges_); }

bool CDoubleGraph::ReadoutAt(int x, Readout& readout) const {
  if (count_ == 0 || !points_) return false;
  // Margins come from the last paint; the ranges may have changed since.
  const CGraphGeometry base = everPainted_ ? painted_ : Geometry();
  // Combines the size of the last paint with the current ranges. Before the first paint the
  // widget's present size stands in for it.
  const CGraphGeometry g(base.Width(), base.Height(), ranges_);
  const int i = g.SampleAt(x, points_, count_);
  if (i < 0) return false;
  readout = {Number(points_[i].m_fTime), Number(points_[i].m_fValue1), Number(points_[i].m_fValue2)};
  return true;
}

void CDoubleGraph::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  p.setClipRect(event->rect());
  p.setFont(font());
  const CGraphGeometry g = Geometry();
  // Kept for ReadoutAt, which must map a pixel the way this paint did even if the widget is
  // resized before the next one.
  painted_ = g;
  everPainted_ = true;
  const int fontHeight = QFontMetrics(font()).height();
  // The grid step comes first because it also fills the background, which Qt does not do for an
  // opaque widget; anything drawn earlier would be wiped out.
  DrawGrid(p, g);
  DrawAxes(p, g);
  p.setBackground(kBackground);
  DrawValueNumbers(p, g, fontHeight);
  DrawTimeNumbers(p, g, fontHeight);
  DrawLegends(p, g, fontHeight);
  // DrawCurve reads the first point unconditionally, so it may run only with at least one point.
  if (points_ && count_ >= 1) {
    DrawCurve(p, g, 1);
    DrawCurve(p, g, 2);
  }
  p.setPen(QPen(kBlack, 0));
  p.setBrush(Qt::NoBrush);
  // The outline of a rectangle reaches one pixel beyond its given width and height, hence the
  // minus 1 that keeps the frame inside the widget.
  p.drawRect(0, 0, g.Width() - 1, g.Height() - 1);
}

void CDoubleGraph::DrawGrid(QPainter& p, const CGraphGeometry& g) const {
  p.fillRect(0, 0, g.Width(), g.Height(), kBackground);
  p.setPen(QPen(kGrid, 0));
  const int right = g.Width() - g.Right();
  // Starts at the top edge and leaves out the bottom, where the axis goes. With a plot height of
  // 200 and 4 lines they lie 0, 50, 100 and 150 below the top margin. A count of 0 skips the loop
  // and with it the division.
  for (int i = 0; i < hGridLines_; ++i) {
    const int y = static_cast<int>(g.VertMargin() + static_cast<double>(g.PlotHeight()) / hGridLines_ * i);
    p.drawLine(g.Left(), y, right, y);
  }
  // Starts one step right of the value axis and ends on the right edge. With a plot width of 250
  // and 4 lines the offsets are 62, 125, 187 and 250, as the integer division drops fractions.
  for (int i = 1; i <= vGridLines_; ++i) {
    const int x = g.PlotWidth() * i / vGridLines_ + g.Left();
    p.drawLine(x, g.Bottom(), x, g.VertMargin());
  }
}

void CDoubleGraph::DrawAxes(QPainter& p, const CGraphGeometry& g) const {
  p.setPen(QPen(kBlack, 0));
  const int left = g.Left();
  const int right = g.Width() - g.Right();
  const int bottom = g.Bottom();
  const int top = g.VertMargin();
  p.drawLine(left, bottom, right, bottom);
  p.drawLine(left, bottom, left, top);
  // The middle tick sits at half the widget's height, the same position DrawValueNumbers uses for
  // the middle number; change both together.
  for (const int y : {g.Height() / 2, top}) p.drawLine(left - 2, y, left + 3, y);
  for (const int x : {g.PlotWidth() / 2 + left, right}) p.drawLine(x, bottom + 2, x, bottom - 3);
}

void CDoubleGraph::DrawValueNumbers(QPainter& p, const CGraphGeometry& g, int fontHeight) const {
  // The strip runs from x = 2 to two pixels left of the axis. The lower bound of 0 keeps a margin
  // narrower than 4 pixels from giving a negative width.
  const int stripWidth = std::max(g.Left() - 4, 0);
  const int lines[] = {g.Bottom(), g.Height() / 2, g.VertMargin()};
  const float values1[] = {ranges_.y1Min, (ranges_.y1Min + ranges_.y1Max) / 2, ranges_.y1Max};
  const float values2[] = {ranges_.y2Min, (ranges_.y2Min + ranges_.y2Max) / 2, ranges_.y2Max};
  const int align = Qt::AlignRight | Qt::AlignVCenter;
  // Goes from the bottom to the top through minimum, mean and maximum. Curve 1's number stands
  // above the line and curve 2's below it, so the two never share a place.
  for (int i = 0; i < 3; ++i) {
    p.setPen(kBlack);
    p.drawText(QRect(2, lines[i] - 3 - fontHeight, stripWidth, fontHeight), align, Number(values1[i]));
    p.setPen(kMagenta);
    p.drawText(QRect(2, lines[i] + 3, stripWidth, fontHeight), align, Number(values2[i]));
  }
}

void CDoubleGraph::DrawTimeNumbers(QPainter& p, const CGraphGeometry& g, int fontHeight) const {
  p.setPen(kBlack);
  const QFontMetrics metrics(font());
  const int top = g.Bottom() + 3;
  const int middle = g.PlotWidth() / 2 + g.Left();
  const int right = g.Width() - g.Right();
  const QString first = Number(ranges_.xMin);
  const QString mid = Number((ranges_.xMin + ranges_.xMax) / 2);
  const QString last = Number(ranges_.xMax);
  p.drawText(QPoint(g.Left() + 3, top + metrics.ascent()), first);
  p.drawText(QPoint(middle - metrics.horizontalAdvance(mid) / 2, top + metrics.ascent()), mid);
  const int lastWidth = metrics.horizontalAdvance(last);
  // Centres the last number on the right edge unless it would pass the middle of the right margin.
  // With width 400, right margin 20 and a text 36 wide, centring gives 362 but the limit gives
  // 354, so the text starts at 354 and ends at 390.
  const int lastLeft = std::min(right - lastWidth / 2, g.Width() - g.Right() / 2 - lastWidth);
  p.drawText(QRect(lastLeft, top, lastWidth, fontHeight), Qt::AlignLeft | Qt::AlignVCenter, last);
}

void CDoubleGraph::DrawLegends(QPainter& p, const CGraphGeometry& g, int fontHeight) const {
  const QFontMetrics metrics(font());
  const int width1 = metrics.horizontalAdvance(legend1_);
  const int width2 = metrics.horizontalAdvance(legend2_);
  // Splits the free width into three equal gaps: before, between and after the legends. A plot 300
  // wide with two legends of 60 gets gaps of 60.
  const int gap = (g.PlotWidth() - width1 - width2) / 3;
  p.setPen(kBlack);
  p.drawText(QRect(g.Left() + gap, 4, width1, fontHeight), Qt::AlignLeft | Qt::AlignVCenter, legend1_);
  p.setPen(kMagenta);
  p.drawText(QRect(g.Width() - g.Right() - gap - width2, 4, width2, fontHeight), Qt::AlignRight | Qt::AlignVCenter,
             legend2_);
  p.setPen(kBlack);
  const QString unit = QStringLiteral("msec.");
  const int unitWidth = metrics.horizontalAdvance(unit);
  p.drawText(QRect(g.Left() + (g.PlotWidth() - unitWidth) / 2, g.Height() - 4 - fontHeight, unitWidth, fontHeight),
             Qt::AlignCenter, unit);
}

void CDoubleGraph::DrawCurve(QPainter& p, const CGraphGeometry& g, int curve) const {
  const float min = curve == 1 ? ranges_.y1Min : ranges_.y2Min;
  const float max = curve == 1 ? ranges_.y1Max : ranges_.y2Max;
  p.setPen(QPen(curve == 1 ? kBlack : kMagenta, 0));
  // The zero line appears only when zero lies strictly inside this curve's range. It takes the
  // curve's colour because the two curves may have their zeros at different heights.
  if (min < 0 && max > 0) {
    const int zero = g.Y(curve, 0);
    p.drawLine(g.Left(), zero, g.Left() + g.PlotWidth(), zero);
  }
  QPoint at(g.X(points_[0].m_fTime), g.Y(curve, Value(points_[0], curve)));
  for (int i = 1; i < count_; ++i) {
    const float t = points_[i].m_fTime;
    // For the midpoint curve a sample is placed halfway back to its predecessor: times 8 and 10
    // put the second point at 9. The first point has no predecessor and stays at its own time.
    const int x = midpointCurve_ == curve ? g.X(t - (t - points_[i - 1].m_fTime) / 2) : g.X(t);
    // A stair holds the old value up to the new x and then jumps. Moving the current position to
    // the corner makes the line below the vertical part of the step.
    if (stairCurve_ == curve) {
      const QPoint corner(x, at.y());
      p.drawLine(at, corner);
      at = corner;
    }
    const QPoint next(x, g.Y(curve, Value(points_[i], curve)));
    p.drawLine(at, next);
    at = next;
  }
}
