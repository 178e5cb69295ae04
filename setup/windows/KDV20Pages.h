#pragma once
#include <functional>
#include <memory>

class CKDV20PageBase;

// The page of a sheet slot (1..8); null for a slot whose page is not there.
std::unique_ptr<CKDV20PageBase> CreateKDV20Page(int slot);
// The tuning pages (slots 5 and 8) sit above the sheet and come from here; empty for none.
using KDV20TuningPageMaker = std::function<std::unique_ptr<CKDV20PageBase>(int slot)>;
void SetKDV20TuningPageMaker(KDV20TuningPageMaker maker);
// The command-list page that the page of a slot reads.
int KDV20CommandPage(int slot);
// The text of a slot's tab.
const char* KDV20TabText(int slot);
