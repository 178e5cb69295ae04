#pragma once

// The ten rows of the Control Bits page over the elements of "CB": which
// element a row shows for a top offset, and where the scroll bar moves it.
class CControlBitRows {
public:
  static constexpr int kRows = 10;

  enum class Scroll { LineUp, LineDown, PageUp, PageDown, Thumb, Top, Bottom, Other };

  void SetElementCount(int count) { count_ = count; }
  int ElementCount() const { return count_; }
  // The highest top offset.
  int LastTop() const { return count_ - kRows; }

  // The top offset that rows are filled at.
  int Clamped(int top) const;
  // The new position from p; thumb is the thumb's position.
  int Scrolled(int p, Scroll code, int thumb) const;
  // row 0..9 shows this element (counted from 1).
  static int Element(int top, int row) { return top + row + 1; }
  // Element 1 cannot be changed here.
  static bool RowEnabled(int top, int row) { return row != 0 || top != 0; }

private:
  int count_ = 0;
};
