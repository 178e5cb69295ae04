#pragma once
#include <array>

// The thin two-row strip above the KDV20 tabs: one bar per page slot,
// filled by the page's read progress. The row of the selected tab lies next
// to the pages, so its bars are drawn in the lower row.
class CProgressStripModel {
public:
  static constexpr int kSlots = 8;
  static constexpr int kBarLength = 118;
  static constexpr int kBarHeight = 3;
  static constexpr int kHeight = 7;

  struct Bar {
    int x;
    int y;
    int filled;  // pixels from x on; the rest of kBarLength shows the face colour
    bool operator==(const Bar&) const = default;
  };

  // slot 1..8; the percentage is held to 0..100 and 100 empties the bar.
  void SetPercent(int slot, int percent);
  int Percent(int slot) const;
  // currentTab: the selected tab, 0 based.
  static Bar BarOf(int slot, int percent, int currentTab);
  Bar BarOf(int slot, int currentTab) const { return BarOf(slot, Percent(slot), currentTab); }

  // done of expected, held to 0..100; nothing expected counts as complete.
  static int PercentOf(unsigned done, unsigned expected);

private:
  std::array<int, kSlots> percents_{};
};
