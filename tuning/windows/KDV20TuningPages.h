#pragma once
#include <memory>

class CKDV20PageBase;

// The KDV20 sheet's tuning page of a slot (5 or 8); null for any other.
std::unique_ptr<CKDV20PageBase> CreateKDV20TuningPage(int slot);
