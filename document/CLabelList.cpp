#include "document/CLabelList.h"

#include <algorithm>

bool CLabelList::Add(const std::string& name, int line) {
  if (Find(name) >= 0) return false;
  const auto at = std::find_if(labels_.begin(), labels_.end(), [line](const Label& l) { return l.line >= line; });
  labels_.insert(at, Label{name, line});
  return true;
}

int CLabelList::Find(const std::string& name) const {
  for (const Label& l : labels_)
    if (l.name == name) return l.line;
  return -1;
}

std::optional<CLabelList::Label> CLabelList::PopFront() {
  if (labels_.empty()) return std::nullopt;
  Label first = labels_.front();
  labels_.erase(labels_.begin());
  return first;
}
