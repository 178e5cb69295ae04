/*
 * Drives a window of fixed height over a list of indices and checks where it stands after
 * scrolling, after a change of count and at its edges. A test gives the height and page step to
 * the constructor, then sets the count, then scrolls to a start, since the count bounds where the
 * window may go. From the first index the window derives what each row shows and whether it can be
 * edited. A scroll can also carry a callback for an edit still pending in a row.
 */
#include <gtest/gtest.h>

#include <vector>

#include "setup/CIndexWindow.h"

namespace {

using Scroll = CIndexWindow::Scroll;

struct ScrollCase {
  const char* legend;
  int count;
  int rows;
  int pageStep;
  int start;
  Scroll action;
  int thumb;
  int first;
};

TEST(CIndexWindow, ScrollActionsKeepTheWindowWithinTheList) {
  // The last first index is count - rows, but not below 0: 500 - 30 = 470, 64 - 8 = 56, and 12 -
  // 30 gives 0, so a short list cannot move.
  const ScrollCase cases[] = {
      {"line up at the top changes nothing", 500, 30, 10, 0, Scroll::LineUp, 0, 0},
      {"line down", 500, 30, 10, 0, Scroll::LineDown, 0, 1},
      {"line down at the last window changes nothing", 500, 30, 10, 470, Scroll::LineDown, 0, 470},
      {"page down from 465 stops at the last window", 500, 30, 10, 465, Scroll::PageDown, 0, 470},
      {"page down steps by the page, not the rows", 500, 30, 10, 100, Scroll::PageDown, 0, 110},
      {"page up near the top stops at 0", 500, 30, 10, 5, Scroll::PageUp, 0, 0},
      {"bottom shows the last register in the last row", 500, 30, 10, 0, Scroll::Bottom, 0, 470},
      {"top", 500, 30, 10, 200, Scroll::Top, 0, 0},
      {"the thumb moves to its position", 500, 30, 10, 0, Scroll::Thumb, 321, 321},
      {"a thumb past the end", 500, 30, 10, 0, Scroll::Thumb, 480, 470},
      {"a thumb below 0", 500, 30, 10, 40, Scroll::Thumb, -3, 0},
      {"end of scrolling changes nothing", 500, 30, 10, 40, Scroll::EndScroll, 0, 40},
      {"eight rows page by 8", 64, 8, 8, 8, Scroll::PageDown, 0, 16},
      {"eight rows stop at the window of the last register", 64, 8, 8, 50, Scroll::PageDown, 0, 56},
      {"eight rows at the bottom", 64, 8, 8, 0, Scroll::Bottom, 0, 56},
      {"a short list does not page down", 12, 30, 10, 0, Scroll::PageDown, 0, 0},
      {"a short list does not line down", 12, 30, 10, 0, Scroll::LineDown, 0, 0},
      {"a short list's bottom is its top", 12, 30, 10, 0, Scroll::Bottom, 0, 0},
      {"a short list ignores the thumb", 12, 30, 10, 0, Scroll::Thumb, 5, 0},
      {"an empty list stays at 0", 0, 8, 8, 0, Scroll::Bottom, 0, 0},
      {"a list of exactly one window", 30, 30, 10, 0, Scroll::LineDown, 0, 0},
  };
  for (const ScrollCase& c : cases) {
    CIndexWindow window(c.rows, c.pageStep);
    window.SetCount(c.count);
    window.ScrollTo(c.start);
    // Makes sure the start was reached; a start that had been clamped would make the case test
    // some other move.
    ASSERT_EQ(window.First(), c.start) << c.legend;
    window.Apply(c.action, c.thumb);
    EXPECT_EQ(window.First(), c.first) << c.legend;
    EXPECT_GE(window.LastFirst(), 0) << c.legend;
  }
}

struct RowCase {
  const char* legend;
  int count;
  int rows;
  int firstEditable;
  int start;
  int row;
  int index;  // -1: hidden
  bool editable;
};

// A row's index is first + row, and -1 stands for a row outside the window or past the last index.
// With 12 entries row 11 shows 11 and row 12 is hidden.
TEST(CIndexWindow, RowsPastTheLastIndexAreHiddenAndTheReservedRegisterIsNotEditable) {
  const RowCase cases[] = {
      {"the first row of the last window", 500, 30, 0, 470, 0, 470, true},
      {"the last row shows the last register", 500, 30, 0, 470, 29, 499, true},
      {"a short list shows its last index", 12, 30, 0, 0, 11, 11, true},
      {"and hides the row after it", 12, 30, 0, 0, 12, -1, false},
      {"and every row to the end", 12, 30, 0, 0, 29, -1, false},
      {"an empty list shows no row", 0, 30, 0, 0, 0, -1, false},
      {"a row below the window", 500, 30, 0, 0, -1, -1, false},
      {"a row beyond the window", 500, 30, 0, 0, 30, -1, false},
      {"register 0 at the top is shown but kept", 64, 8, 1, 0, 0, 0, false},
      {"the row under it is editable", 64, 8, 1, 0, 1, 1, true},
      {"one line down row 0 holds register 1", 64, 8, 1, 1, 0, 1, true},
      {"the last X register", 64, 8, 1, 56, 7, 63, true},
      {"a hidden row is not editable", 3, 8, 1, 0, 3, -1, false},
  };
  for (const RowCase& c : cases) {
    // The third argument is the lowest index that may be edited. It applies to the index and not
    // the row, so with 1 there, row 0 is locked at first 0 and editable once the window starts at
    // 1.
    CIndexWindow window(c.rows, c.rows, c.firstEditable);
    window.SetCount(c.count);
    window.ScrollTo(c.start);
    ASSERT_EQ(window.First(), c.start) << c.legend;
    EXPECT_EQ(window.IndexAt(c.row), c.index) << c.legend;
    EXPECT_EQ(window.IsShown(c.row), c.index >= 0) << c.legend;
    EXPECT_EQ(window.IsEditable(c.row), c.editable) << c.legend;
  }
}

TEST(CIndexWindow, APendingEditIsCommittedBeforeTheWindowMovesAndOnlyThen) {
  CIndexWindow window(30, 10);
  window.SetCount(500);
  window.ScrollTo(100);
  std::vector<int> committedAt;
  // The callback asks the window itself for row 3, so the recorded index tells whether it ran
  // before or after the move.
  const auto commit = [&] { committedAt.push_back(window.IndexAt(3)); };
  EXPECT_TRUE(window.Apply(Scroll::PageDown, 0, commit));
  // Before the move row 3 holds 100 + 3 = 103; the page step of 10 then makes it 113. A commit
  // after the move would write the edit into the wrong register.
  EXPECT_EQ(committedAt, std::vector<int>{103}) << "the row's register before the scroll";
  EXPECT_EQ(window.IndexAt(3), 113);
  window.ScrollTo(470);
  committedAt.clear();
  // The window already stands at its last position, 470, so Apply returns false and must not call
  // back.
  EXPECT_FALSE(window.Apply(Scroll::LineDown, 0, commit));
  EXPECT_FALSE(window.Apply(Scroll::EndScroll, 0, commit));
  EXPECT_TRUE(committedAt.empty()) << "a scroll that moves nothing commits nothing";
}

TEST(CIndexWindow, AShorterListPullsTheWindowBack) {
  CIndexWindow window(30, 10);
  window.SetCount(500);
  window.ScrollTo(470);
  window.SetCount(100);
  // The old first index 470 no longer fits, so it falls to 100 - 30 = 70, and the last row shows
  // index 99.
  EXPECT_EQ(window.First(), 70);
  EXPECT_EQ(window.IndexAt(29), 99);
  window.SetCount(10);
  EXPECT_EQ(window.First(), 0);
  // A negative count is held to 0, which leaves no row with an index.
  window.SetCount(-5);
  EXPECT_EQ(window.Count(), 0);
  EXPECT_EQ(window.IndexAt(0), -1);
}

}  // namespace
