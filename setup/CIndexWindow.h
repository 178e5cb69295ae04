#pragma once
#include <functional>

// A window of rows over an indexed parameter: which index each row shows,
// where the scroll actions move it, and which rows stay hidden when the
// list is shorter than the window.
class CIndexWindow {
public:
  enum class Scroll { LineUp, LineDown, PageUp, PageDown, Thumb, Top, Bottom, EndScroll };

  // Indices below firstEditable are shown but may not be edited.
  CIndexWindow(int rows, int pageStep, int firstEditable = 0);

  // The list's length; the window keeps within it.
  void SetCount(int count);
  int Count() const { return count_; }
  int Rows() const { return rows_; }
  int First() const { return first_; }
  // The first index of the last window; 0 when the list fits in one.
  int LastFirst() const;

  // Where an action would move the first index; thumb is the bar's position.
  int Target(Scroll action, int thumb = 0) const;
  // Moves to target; beforeMove runs first, only when the window moves, so
  // that a pending edit goes to the index it was typed for.
  bool ScrollTo(int target, const std::function<void()>& beforeMove = {});
  bool Apply(Scroll action, int thumb = 0, const std::function<void()>& beforeMove = {});

  // The index of a row, or -1 for a row past the last index.
  int IndexAt(int row) const;
  bool IsShown(int row) const { return IndexAt(row) >= 0; }
  bool IsEditable(int row) const { return IndexAt(row) >= firstEditable_; }

private:
  int Clamp(int first) const;

  int rows_;
  int pageStep_;
  int firstEditable_;
  int count_ = 0;
  int first_ = 0;
};
