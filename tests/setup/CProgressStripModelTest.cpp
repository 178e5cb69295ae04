/*
 * Checks the numbers behind a strip of eight progress bars: the percentage stored for a slot, the
 * place and length of its bar, and the percentage for an amount done. Only the first is kept in a
 * model object; the other two are static calculations on their arguments. Slots count from 1, tabs
 * from 0.
 */
#include <gtest/gtest.h>

#include "setup/CProgressStripModel.h"

namespace {

using Bar = CProgressStripModel::Bar;

struct StoreCase {
  int slot;
  int percent;
  int stored;
};

class StripPercent : public ::testing::TestWithParam<StoreCase> {};

TEST_P(StripPercent, IsHeldToItsRangeAndACompleteReadEmptiesTheBar) {
  const StoreCase& c = GetParam();
  CProgressStripModel model;
  // Stores 40 first, so that an expected 0 must come from the second call and not from the initial
  // state.
  model.SetPercent(c.slot, 40);
  model.SetPercent(c.slot, c.percent);
  EXPECT_EQ(model.Percent(c.slot), c.stored);
}

INSTANTIATE_TEST_SUITE_P(CProgressStripModel, StripPercent,
                         ::testing::Values(StoreCase{3, 50, 50}, StoreCase{1, 0, 0}, StoreCase{8, 99, 99},
                                           StoreCase{2, 100, 0}, StoreCase{4, 250, 0}, StoreCase{5, -7, 0}));

TEST(CProgressStripModel, SlotsOutsideTheEightAreIgnored) {
  CProgressStripModel model;
  model.SetPercent(0, 50);
  model.SetPercent(9, 50);
  // The loop shows that a slot out of range did not spill into a valid one.
  for (int slot = 1; slot <= CProgressStripModel::kSlots; ++slot) EXPECT_EQ(model.Percent(slot), 0) << slot;
  EXPECT_EQ(model.Percent(9), 0);
}

struct BarCase {
  int slot;
  int percent;
  int tab;
  Bar bar;
};

class StripBar : public ::testing::TestWithParam<BarCase> {};

TEST_P(StripBar, LiesInTheRowAwayFromOrNextToTheSelectedTabsRow) {
  const BarCase& c = GetParam();
  EXPECT_EQ(CProgressStripModel::BarOf(c.slot, c.percent, c.tab), c.bar);
}

// The second number is 4 when slot and tab belong to the same row of four, else 0. The third is
// the length, 118 * percent / 100 rounded down: 25 gives 29 and 99 gives 116.
INSTANTIATE_TEST_SUITE_P(
    CProgressStripModel, StripBar,
    ::testing::Values(
        // The first four pages sit next to their own row of tabs.
        BarCase{3, 50, 0, {256, 4, 59}}, BarCase{1, 100, 3, {10, 4, 118}}, BarCase{4, 1, 2, {379, 4, 1}},
        BarCase{5, 50, 0, {10, 0, 59}}, BarCase{8, 99, 1, {379, 0, 116}},
        // A tab of the second row brings that row down.
        BarCase{5, 25, 4, {10, 4, 29}}, BarCase{7, 100, 6, {256, 4, 118}}, BarCase{2, 50, 5, {133, 0, 59}},
        BarCase{1, 0, 7, {10, 0, 0}},
        // Out of range values are drawn held.
        BarCase{2, 180, 0, {133, 4, 118}}, BarCase{6, -20, 0, {133, 0, 0}}));

struct RatioCase {
  unsigned done;
  unsigned expected;
  int percent;
};

class ProgressRatio : public ::testing::TestWithParam<RatioCase> {};

TEST_P(ProgressRatio, IsHeldToZeroToHundred) {
  const RatioCase& c = GetParam();
  EXPECT_EQ(CProgressStripModel::PercentOf(c.done, c.expected), c.percent);
}

// The ratio is rounded down, so 1 of 3 is 33, and nothing expected counts as complete. The last
// case is just short of the end and must stay at 99; its product with 100 does not fit in 32 bits.
INSTANTIATE_TEST_SUITE_P(CProgressStripModel, ProgressRatio,
                         ::testing::Values(RatioCase{0, 10, 0}, RatioCase{1, 3, 33}, RatioCase{5, 10, 50},
                                           RatioCase{10, 10, 100}, RatioCase{14, 10, 100}, RatioCase{0, 0, 100},
                                           RatioCase{7, 0, 100}, RatioCase{4000000000u, 4000000001u, 99}));

}  // namespace
