/*
 * Creates the manual PID page for its own slot; other slots give null.
 */
#include "tuning/KDV20TuningPages.h"

#include "tuning/CManualPIDPage.h"

std::unique_ptr<CKDV20PageBase> CreateKDV20TuningPage(int slot) {
  if (slot == CManualPIDPage::kSlot) return std::make_unique<CManualPIDPage>();
  return nullptr;
}
