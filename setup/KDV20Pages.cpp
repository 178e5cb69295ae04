/*
 * Looks up a page's command-list number, title and tab text by slot, and creates the page. All
 * three lookups share one table and one range check, so a slot outside 1..8 yields null, 0 or an
 * empty text.
 */
#include "setup/KDV20Pages.h"

#include "setup/CKDV20PlaceholderPage.h"

namespace {

struct PageOfSlot {
  int commandPage;
  const char* title;
  const char* tab;
};

// By slot; command-list page 7 is not used.
constexpr PageOfSlot kPages[] = {
    {1, "Main Parameters", "Main Parameters"},
    {2, "Basic Parameters", "Basic Parameters"},
    {3, "User Registers", "User Registers"},
    {4, "X Registers", "X-Registers"},
    {5, "Auto Tuning", "Auto Tuning"},
    {6, "Control Bits", "Control Bits"},
    {8, "Search Zero", "Search Zero "},
    {9, "PID Tuning", "PID tuning"},
};

bool IsSlot(int slot) { return slot >= 1 && slot <= 8; }

}  // namespace

std::unique_ptr<CKDV20PageBase> CreateKDV20Page(int slot) {
  // Slots 5 and 8 have a tab text and a command page but get no page object, so callers must
  // expect null for them.
  if (!IsSlot(slot) || slot == 5 || slot == 8) return nullptr;
  // Slots count from 1: slot 7 reads entry 6, whose command page is 8.
  const PageOfSlot& page = kPages[slot - 1];
  return std::make_unique<CKDV20PlaceholderPage>(slot, page.commandPage, page.title);
}

int KDV20CommandPage(int slot) { return IsSlot(slot) ? kPages[slot - 1].commandPage : 0; }

const char* KDV20TabText(int slot) { return IsSlot(slot) ? kPages[slot - 1].tab : ""; }
