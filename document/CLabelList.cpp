#include "document/CLabelList.h"

bool CLabelList::Add(const std::string& name, int line) {
  if (!lines_.emplace(name, line).second) return false;
  // Before the first label whose line is not smaller, equal lines included.
  byLine_.emplace_hint(byLine_.lower_bound(line), line, name);
  return true;
}

int CLabelList::Find(const std::string& name) const {
  const auto found = lines_.find(name);
  return found == lines_.end() ? -1 : found->second;
}

std::optional<CLabelList::Label> CLabelList::PopFront() {
  if (byLine_.empty()) return std::nullopt;
  const auto first = byLine_.begin();
  Label label{first->second, first->first};
  lines_.erase(label.name);
  byLine_.erase(first);
  return label;
}
