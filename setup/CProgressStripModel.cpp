/*
 * Holds a percentage per page slot and works out where each bar lies and how far it is filled.
 * Slots count from 1 while tabs and the array count from 0. Slots out of range are ignored when
 * set and read as 0.
 */
#include "setup/CProgressStripModel.h"

#include <algorithm>

namespace {
constexpr int kFirstX = 10;
constexpr int kSlotPitch = 123;
constexpr int kLowerRowY = 4;
constexpr int kSlotsPerRow = 4;
}  // namespace

void CProgressStripModel::SetPercent(int slot, int percent) {
  if (slot < 1 || slot > kSlots) return;
  const int held = std::clamp(percent, 0, 100);
  // A finished read is stored as 0, so its bar is drawn empty and not full.
  percents_[static_cast<std::size_t>(slot - 1)] = held == 100 ? 0 : held;
}

int CProgressStripModel::Percent(int slot) const {
  if (slot < 1 || slot > kSlots) return 0;
  return percents_[static_cast<std::size_t>(slot - 1)];
}

CProgressStripModel::Bar CProgressStripModel::BarOf(int slot, int percent, int currentTab) {
  const bool firstRow = slot <= kSlotsPerRow;
  const bool firstRowSelected = currentTab >= 0 && currentTab < kSlotsPerRow;
  // Lower when the slot's row is the selected tab's row. Slot 6 at 50 percent with tab 5 selected
  // gives x 133, y 4 and 59 pixels filled.
  const bool lower = firstRow == firstRowSelected;
  const int k = (slot - 1) % kSlotsPerRow;
  const int held = std::clamp(percent, 0, 100);
  return {kFirstX + k * kSlotPitch, lower ? kLowerRowY : 0, held * kBarLength / 100};
}

int CProgressStripModel::PercentOf(unsigned done, unsigned expected) {
  if (expected == 0) return 100;
  // Widened before the multiplication, as a large count times 100 would overflow 32 bits; capping
  // done at expected keeps the result within 100.
  const unsigned long long percent = static_cast<unsigned long long>(std::min(done, expected)) * 100 / expected;
  return static_cast<int>(percent);
}
