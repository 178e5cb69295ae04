/*
 * Turns scroll commands into positions, and positions into a top offset that keeps the rows filled
 * where there are enough elements.
 */
#include "setup/CControlBitRows.h"

#include <algorithm>

int CControlBitRows::Clamped(int top) const {
  if (top + kRows >= count_) return std::max(LastTop(), 0);
  return std::max(top, 0);
}

int CControlBitRows::Scrolled(int p, Scroll code, int thumb) const {
  switch (code) {
    case Scroll::LineUp:
      return p >= 0 ? p - 1 : p;
    case Scroll::LineDown:
      return p < LastTop() ? p + 1 : p;
    case Scroll::PageUp:
      return std::max(p - kRows, 0);
    case Scroll::PageDown:
      return std::min(p + kRows, LastTop());
    case Scroll::Thumb:
      return thumb;
    case Scroll::Top:
      return 0;
    case Scroll::Bottom:
      // With 32 elements this gives 32, which Clamped turns into 22.
      return count_;
    case Scroll::Other:
      break;
  }
  return p;
}
