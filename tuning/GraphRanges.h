#pragma once

// The time range and the two value ranges of the plot.
struct GraphRanges {
  float xMin = 0, xMax = 100;
  float y1Min = 0, y1Max = 100;
  float y2Min = 0, y2Max = 100;
};
