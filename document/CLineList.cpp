#include "document/CLineList.h"

namespace {

std::size_t LowBit(std::size_t i) { return i & (~i + 1); }

}  // namespace

void CLineList::Add(int editorLine, int controllerLine) {
  const std::int64_t step = static_cast<std::int64_t>(controllerLine) + 1 - total_;
  if (step < 1) return;
  const std::size_t i = steps_.size() + 1;
  // The new node covers (i - lowbit(i), i]; all before i but its own step is in the total.
  const std::size_t below = i - LowBit(i);
  std::int64_t covered = step;
  for (std::size_t j = i - 1; j > below; j -= LowBit(j)) covered += tree_[j - 1];
  editorLines_.push_back(editorLine);
  steps_.push_back(step);
  tree_.push_back(covered);
  total_ += step;
  ++count_;
}

void CLineList::RemoveAndRenumber(int controllerLine) {
  const std::size_t at = Locate(controllerLine);
  if (at == kNone) return;
  const std::size_t next = FirstReaching(static_cast<std::int64_t>(controllerLine) + 2);  // the next live entry
  const std::int64_t step = steps_[at];
  AddToStep(at, -step);
  --count_;
  if (next == kNone) {
    total_ -= step;  // the last entry: nothing later to renumber
    return;
  }
  AddToStep(next, step - 1);
  --total_;
}

void CLineList::RemoveAll() {
  editorLines_.clear();
  steps_.clear();
  tree_.clear();
  total_ = 0;
  count_ = 0;
}

int CLineList::FindEditorLine(int controllerLine) const {
  const std::size_t at = Locate(controllerLine);
  return at == kNone ? -1 : editorLines_[at];
}

std::size_t CLineList::Locate(int controllerLine) const {
  if (controllerLine < 0) return kNone;
  const std::int64_t wanted = static_cast<std::int64_t>(controllerLine) + 1;
  const std::size_t at = FirstReaching(wanted);
  if (at == kNone) return kNone;
  // Sums grow only at live entries, so the first index to reach a sum is live.
  std::int64_t sum = 0;
  for (std::size_t i = at + 1; i > 0; i -= LowBit(i)) sum += tree_[i - 1];
  return sum == wanted ? at : kNone;
}

std::size_t CLineList::FirstReaching(std::int64_t sum) const {
  if (sum > total_) return kNone;
  std::size_t top = 1;
  while (top * 2 <= tree_.size()) top *= 2;
  std::size_t before = 0;  // the entries 1..before sum to less than sum
  std::int64_t reached = 0;
  for (std::size_t half = top; half > 0; half /= 2) {
    const std::size_t probe = before + half;
    if (probe <= tree_.size() && reached + tree_[probe - 1] < sum) {
      before = probe;
      reached += tree_[probe - 1];
    }
  }
  return before;  // index before + 1, counted from 1
}

void CLineList::AddToStep(std::size_t index, std::int64_t delta) {
  steps_[index] += delta;
  for (std::size_t i = index + 1; i <= tree_.size(); i += LowBit(i)) tree_[i - 1] += delta;
}
