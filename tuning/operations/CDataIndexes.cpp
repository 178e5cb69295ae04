/*
 * Keeps one flag per index, offset by the first: in 1..6, index 4 sets slot 3. Repeats are
 * harmless, and an empty range counts as complete.
 */
#include "tuning/operations/CDataIndexes.h"

#include <algorithm>

CDataIndexes::CDataIndexes(int first, int last)
    : first_(first), came_(static_cast<std::size_t>(std::max(0, last - first + 1)), false) {}

void CDataIndexes::Clear() { std::fill(came_.begin(), came_.end(), false); }

void CDataIndexes::Note(long long index) {
  if (index < first_ || index - first_ >= static_cast<long long>(came_.size())) return;
  came_[static_cast<std::size_t>(index - first_)] = true;
}

bool CDataIndexes::Complete() const { return std::all_of(came_.begin(), came_.end(), [](bool came) { return came; }); }
