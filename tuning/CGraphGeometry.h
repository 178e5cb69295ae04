#pragma once
#include "tuning/GraphPoint.h"
#include "tuning/GraphRanges.h"

// Where the plot puts things in a client area of a given size: the margins
// around the box and the pixel of a time or value. Pixels are truncated
// toward zero, as the drawing expects.
class CGraphGeometry {
public:
  CGraphGeometry() = default;
  CGraphGeometry(int width, int height, const GraphRanges& ranges);

  int Width() const { return width_; }
  int Height() const { return height_; }
  int Left() const { return left_; }
  int Right() const { return right_; }
  // The same at the top and at the bottom.
  int VertMargin() const { return vert_; }
  int PlotWidth() const { return width_ - left_ - right_; }
  int PlotHeight() const { return height_ - 2 * vert_; }
  int Bottom() const { return height_ - vert_; }

  int X(float time) const;
  // curve 1 or 2.
  int Y(int curve, float value) const;

  // The time under horizontal pixel x, within the time range.
  float TimeAt(int x) const;
  // The sample nearest in time to pixel x, the first or last one beyond the
  // ends; -1 without points.
  int SampleAt(int x, const GraphPoint* points, int count) const;

private:
  int width_ = 0;
  int height_ = 0;
  int left_ = 0;
  int right_ = 0;
  int vert_ = 0;
  GraphRanges ranges_;
};
