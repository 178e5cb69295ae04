#pragma once

// Round numbers for the plot's automatic scaling.

// The value rounded to one or two significant digits whose second is 0 or
// 5: upward or downward. 57 up is 60, 151 up is 200, -5.7 down is -6.
float RoundNice(float value, bool up);

// Widens min..max to round bounds that still hold dataMin..dataMax, so that
// with divisions grid intervals a grid line passes through 0 when the range
// holds it. Bounds that are not finite, or too large to round, are left as
// they are.
void NiceRange(float& min, float& max, float dataMin, float dataMax, int divisions);
