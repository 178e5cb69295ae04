/*
 * Checks the arithmetic of a scrolled list of ten visible rows: which top offsets are allowed,
 * where a scroll code leads, and which element a row shows. Scrolling and clamping are separate
 * steps, and a scrolled offset may lie outside the list until it is clamped. Elements count from
 * 1, rows and offsets from 0.
 */
#include <gtest/gtest.h>

#include "setup/CControlBitRows.h"

namespace {

using Scroll = CControlBitRows::Scroll;

CControlBitRows Rows(int count) {
  CControlBitRows rows;
  rows.SetElementCount(count);
  return rows;
}

TEST(ControlBitRowsTest, TheTopOffsetStaysWithinTheElements) {
  const CControlBitRows rows = Rows(32);
  // With 32 elements the last top is 32 - 10 = 22, so 23 and beyond come back as 22.
  const struct {
    int top;
    int clamped;
  } cases[] = {{0, 0}, {-1, 0}, {5, 5}, {21, 21}, {22, 22}, {23, 22}, {32, 22}, {100, 22}};
  for (const auto& c : cases) EXPECT_EQ(rows.Clamped(c.top), c.clamped) << "top " << c.top;
  EXPECT_EQ(Rows(10).Clamped(3), 0) << "exactly ten elements never scroll";
}

TEST(ControlBitRowsTest, TheScrollBarMovesTheOffsetAsEachCodeSays) {
  const CControlBitRows rows = Rows(32);
  const struct {
    const char* what;
    int from;
    Scroll code;
    int thumb;
    int to;
  } cases[] = {
      {"line down", 0, Scroll::LineDown, 0, 1},
      {"line down at the last top", 22, Scroll::LineDown, 0, 22},
      {"line up", 5, Scroll::LineUp, 0, 4},
      {"line up at the top goes below 0 and the fill clamps it", 0, Scroll::LineUp, 0, -1},
      {"page up", 15, Scroll::PageUp, 0, 5},
      {"page up near the top", 4, Scroll::PageUp, 0, 0},
      {"page down", 5, Scroll::PageDown, 0, 15},
      {"page down near the end", 15, Scroll::PageDown, 0, 22},
      {"thumb", 3, Scroll::Thumb, 17, 17},
      {"top", 9, Scroll::Top, 0, 0},
      {"bottom: the element count, clamped by the fill", 9, Scroll::Bottom, 0, 32},
      {"others leave it", 9, Scroll::Other, 4, 9},
  };
  // The raw result is compared: line up from 0 gives -1 and bottom gives 32, while line down and
  // the page codes already stop at the ends.
  for (const auto& c : cases) EXPECT_EQ(rows.Scrolled(c.from, c.code, c.thumb), c.to) << c.what;
  EXPECT_EQ(rows.Clamped(rows.Scrolled(9, Scroll::Bottom, 0)), 22) << "the bottom shows the last ten";
}

TEST(ControlBitRowsTest, TheFirstRowAtTheTopShowsElementOneAndCannotChangeIt) {
  // The element is offset + row + 1. Whether a row is enabled depends on that element, not on the
  // row: row 0 is locked at offset 0 and free at offset 1.
  EXPECT_EQ(CControlBitRows::Element(0, 0), 1);
  EXPECT_FALSE(CControlBitRows::RowEnabled(0, 0));
  EXPECT_TRUE(CControlBitRows::RowEnabled(0, 1));
  EXPECT_EQ(CControlBitRows::Element(1, 0), 2);
  EXPECT_TRUE(CControlBitRows::RowEnabled(1, 0));
  EXPECT_EQ(CControlBitRows::Element(5, 2), 8) << "row 3 at offset 5";
  EXPECT_EQ(CControlBitRows::Element(22, 9), 32);
}

}  // namespace
