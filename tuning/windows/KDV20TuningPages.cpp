/*
 * Makes the page whose kSlot matches, without a parent, so the caller owns it through the returned
 * pointer.
 */
#include "tuning/windows/KDV20TuningPages.h"

#include "tuning/windows/CManualPIDPage.h"
#include "tuning/windows/CTuneProppage.h"

std::unique_ptr<CKDV20PageBase> CreateKDV20TuningPage(int slot) {
  if (slot == CTuneProppage::kSlot) return std::make_unique<CTuneProppage>();
  if (slot == CManualPIDPage::kSlot) return std::make_unique<CManualPIDPage>();
  return nullptr;
}
