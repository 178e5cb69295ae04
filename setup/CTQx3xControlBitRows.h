#pragma once

// The ten rows of the TQx3x Control Bits page over the indices of "CB".
// Index 3 has no row of its own: the row of index 2 shows both, its choice
// key carrying index 2 in bit 0 and index 3 in bit 1.
class CTQx3xControlBitRows {
public:
  static constexpr int kRows = 10;
  static constexpr int kFolded = 3;

  // The indices of "CB"; the scroll range follows them.
  void SetIndices(int first, int last);
  int FirstIndex() const { return first_; }
  // The scroll range; one position per row.
  int MinPosition() const { return firstIndexOfList_; }
  int MaxPosition() const;

  // The index in the top row for a scroll position, and back.
  static int TopAt(int position) { return position > 2 ? position + 1 : position; }
  static int PositionOf(int top) { return top > 2 ? top - 1 : top; }
  void ScrollTo(int position) { first_ = TopAt(position); }
  void SetTop(int top) { first_ = top; }

  // row 0..9 shows this index.
  int IndexAt(int row) const;
  // Shown as numbers, these indices are never edited.
  static bool IsReadOnly(int index) { return index == 31 || index == 34; }

  // The choice of the shared row from the keys of indices 2 and 3, and back.
  static int FoldedKey(int key2, int key3) { return (key2 & 1) + 2 * (key3 & 1); }
  static int Key2Of(int folded) { return folded & 1; }
  static int Key3Of(int folded) { return (folded >> 1) & 1; }

private:
  int firstIndexOfList_ = 0;
  int last_ = -1;
  int first_ = 0;
};
