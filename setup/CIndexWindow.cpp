/*
 * Keeps the first visible index of a fixed set of rows within a list. Apply turns a scroll action
 * into an index through Target, and ScrollTo clamps it, runs the callback and stores it. IndexAt
 * then maps rows to indices from that one stored value.
 */
#include "setup/CIndexWindow.h"

#include <algorithm>

// With firstEditable_ held at 0 or more, the -1 that IndexAt gives for a row without an index can
// never pass IsEditable.
CIndexWindow::CIndexWindow(int rows, int pageStep, int firstEditable)
    : rows_(std::max(rows, 0)), pageStep_(std::max(pageStep, 1)), firstEditable_(std::max(firstEditable, 0)) {}

void CIndexWindow::SetCount(int count) {
  count_ = std::max(count, 0);
  // A shorter list pulls the window back: with 10 rows at first index 15, a count of 12 moves it
  // to 2. No callback runs for this move.
  first_ = Clamp(first_);
}

// Never below 0, since std::clamp needs its upper bound to be no less than its lower one.
int CIndexWindow::LastFirst() const { return std::max(count_ - rows_, 0); }

int CIndexWindow::Clamp(int first) const { return std::clamp(first, 0, LastFirst()); }

int CIndexWindow::Target(Scroll action, int thumb) const {
  switch (action) {
    case Scroll::LineUp: return Clamp(first_ - 1);
    case Scroll::LineDown: return Clamp(first_ + 1);
    case Scroll::PageUp: return Clamp(first_ - pageStep_);
    case Scroll::PageDown: return Clamp(first_ + pageStep_);
    case Scroll::Thumb: return Clamp(thumb);
    case Scroll::Top: return 0;
    case Scroll::Bottom: return LastFirst();
    case Scroll::EndScroll: break;
  }
  return first_;
}

bool CIndexWindow::ScrollTo(int target, const std::function<void()>& beforeMove) {
  target = Clamp(target);
  if (target == first_) return false;
  // The callback must run before first_ changes, so that IndexAt still gives it the old indices.
  if (beforeMove) beforeMove();
  first_ = target;
  return true;
}

bool CIndexWindow::Apply(Scroll action, int thumb, const std::function<void()>& beforeMove) {
  return ScrollTo(Target(action, thumb), beforeMove);
}

int CIndexWindow::IndexAt(int row) const {
  if (row < 0 || row >= rows_) return -1;
  const int index = first_ + row;
  return index < count_ ? index : -1;
}
