/*
 * Checks a ten-row view over a range of indices in which index 3 has no row of its own but shares
 * that of index 2. Positions therefore count rows and not indices, and the tests convert both
 * ways. The shared row's key packs the states of both indices into one number.
 */
#include <gtest/gtest.h>

#include <vector>

#include "setup/CTQx3xControlBitRows.h"

namespace {

std::vector<int> Shown(const CTQx3xControlBitRows& rows) {
  std::vector<int> indices;
  for (int row = 0; row < CTQx3xControlBitRows::kRows; ++row) indices.push_back(rows.IndexAt(row));
  return indices;
}

TEST(TQx3xControlBitRowsTest, EachPositionShowsItsIndicesWithIndexThreeFoldedIntoTwo) {
  CTQx3xControlBitRows rows;
  rows.SetIndices(0, 40);
  EXPECT_EQ(rows.MinPosition(), 0);
  // The 41 indices 0 to 40 fill 40 rows, so the last position is 40 - 10 = 30, and its first index
  // is 31.
  EXPECT_EQ(rows.MaxPosition(), 30);
  const struct {
    int position;
    std::vector<int> indices;
  } cases[] = {
      {0, {0, 1, 2, 4, 5, 6, 7, 8, 9, 10}},
      {2, {2, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {3, {4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
      {30, {31, 32, 33, 34, 35, 36, 37, 38, 39, 40}},
  };
  for (const auto& c : cases) {
    rows.ScrollTo(c.position);
    EXPECT_EQ(Shown(rows), c.indices) << "position " << c.position;
    EXPECT_EQ(CTQx3xControlBitRows::PositionOf(rows.FirstIndex()), c.position);
  }
}

TEST(TQx3xControlBitRowsTest, AListShorterThanTheRowsDoesNotScroll) {
  CTQx3xControlBitRows rows;
  rows.SetIndices(0, 6);
  EXPECT_EQ(rows.MaxPosition(), 0);
}

TEST(TQx3xControlBitRowsTest, TheSharedRowsKeyCarriesBothIndices) {
  const struct {
    int key2;
    int key3;
    int folded;
  } cases[] = {{0, 0, 0}, {1, 0, 1}, {0, 1, 2}, {1, 1, 3}, {3, 2, 1}};
  // Index 2 gives bit 0 and index 3 gives bit 1, and only the lowest bit of each key counts: 3 and
  // 2 become 1 and 0, folded into 1.
  for (const auto& c : cases) {
    EXPECT_EQ(CTQx3xControlBitRows::FoldedKey(c.key2, c.key3), c.folded) << c.key2 << "," << c.key3;
    EXPECT_EQ(CTQx3xControlBitRows::Key2Of(c.folded), c.folded & 1);
    EXPECT_EQ(CTQx3xControlBitRows::Key3Of(c.folded), c.folded >> 1);
  }
}

}  // namespace
