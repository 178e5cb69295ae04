/*
 * Looks labels up by name in a hash table and hands them out by line from an array, which an
 * addition marks unsorted.
 */
#include "document/CLabelList.h"

#include <algorithm>

bool CLabelList::Add(const std::string& name, int line) {
  if (!lines_.emplace(name, line).second) return false;
  byLine_.push_back({{name, line}, added_++});
  sorted_ = false;
  return true;
}

int CLabelList::Find(const std::string& name) const {
  const auto found = lines_.find(name);
  return found == lines_.end() ? -1 : found->second;
}

// The lowest line last; among equal lines the newest last, so that it goes first.
void CLabelList::SortForPopping() {
  std::sort(byLine_.begin(), byLine_.end(), [](const Entry& a, const Entry& b) {
    return a.label.line != b.label.line ? a.label.line > b.label.line : a.order < b.order;
  });
  sorted_ = true;
}

std::optional<CLabelList::Label> CLabelList::PopFront() {
  if (byLine_.empty()) return std::nullopt;
  if (!sorted_) SortForPopping();
  Label label = std::move(byLine_.back().label);
  byLine_.pop_back();
  // The name is free to be added again.
  lines_.erase(label.name);
  return label;
}
