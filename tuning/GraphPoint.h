#pragma once

// One sample as the plot reads it: time in milliseconds and the values of
// the two curves; the fourth float keeps the record at 16 bytes.
struct GraphPoint {
  float m_fTime = 0;
  float m_fValue1 = 0;
  float m_fValue2 = 0;
  float m_fUnused = 0;
};
