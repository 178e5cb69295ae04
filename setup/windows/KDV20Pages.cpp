/*
 * Maps a sheet slot, 1 to 8, to its page object, its command-list page and its tab text. Most
 * pages are made here, but slots 5 and 8 go through a maker function that is set from outside, so
 * this code needs no knowledge of those page classes.
 */
#include "setup/windows/KDV20Pages.h"

#include "setup/windows/CKDV20ControlbitsPage.h"
#include "setup/windows/CKDV20Proppage1.h"
#include "setup/windows/CKDV20Proppage2.h"
#include "setup/windows/CKDV20Proppage3.h"
#include "setup/windows/CKDV20Proppage4.h"
#include "setup/windows/CKDV20SearchzeroPage.h"

namespace {

struct PageOfSlot {
  int commandPage;
  const char* tab;
};

// By slot; command-list page 7 is not used.
constexpr PageOfSlot kPages[] = {
    {1, "Main Parameters"},
    {2, "Basic Parameters"},
    {3, "User Registers"},
    {4, "X-Registers"},
    {5, "Auto Tuning"},
    {6, "Control Bits"},
    {8, "Search Zero "},
    {9, "PID tuning"},
};

bool IsSlot(int slot) { return slot >= 1 && slot <= 8; }

// A function-local static is built on first use, so the maker can be set even during static
// initialisation.
KDV20TuningPageMaker& TuningPageMaker() {
  static KDV20TuningPageMaker maker;
  return maker;
}

}  // namespace

std::unique_ptr<CKDV20PageBase> CreateKDV20Page(int slot) {
  switch (slot) {
    case 1:
      return std::make_unique<CKDV20Proppage1>();
    case 2:
      return std::make_unique<CKDV20Proppage2>();
    case 3:
      return std::make_unique<CKDV20Proppage3>();
    case 4:
      return std::make_unique<CKDV20Proppage4>();
    case 6:
      return std::make_unique<CKDV20ControlbitsPage>();
    case 7:
      return std::make_unique<CKDV20SearchzeroPage>();
    case 5:
    case 8:
      // Without a maker these two slots have no page, and the caller gets null.
      return TuningPageMaker() ? TuningPageMaker()(slot) : nullptr;
    default:
      return nullptr;
  }
}

void SetKDV20TuningPageMaker(KDV20TuningPageMaker maker) { TuningPageMaker() = std::move(maker); }

// Slots count from 1 and the table from 0: slot 7 reads kPages[6], command page 8. A slot out of
// range gives 0.
int KDV20CommandPage(int slot) { return IsSlot(slot) ? kPages[slot - 1].commandPage : 0; }

const char* KDV20TabText(int slot) { return IsSlot(slot) ? kPages[slot - 1].tab : ""; }
