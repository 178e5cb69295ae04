/*
 * Works out how far the rows scroll and which index each row shows, stepping over index 3.
 */
#include "setup/CTQx3xControlBitRows.h"

#include <algorithm>

void CTQx3xControlBitRows::SetIndices(int first, int last) {
  firstIndexOfList_ = first;
  last_ = last;
}

// A list shorter than the rows scrolls nowhere.
int CTQx3xControlBitRows::MaxPosition() const { return std::max(last_ - kRows, firstIndexOfList_); }

int CTQx3xControlBitRows::IndexAt(int row) const {
  const int index = first_ + row;
  // From first index 1 the rows show 1, 2, 4, 5; from 4 on, index 3 is already passed and nothing
  // is skipped.
  return first_ <= 2 && index > 2 ? index + 1 : index;
}
