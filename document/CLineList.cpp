#include "document/CLineList.h"

#include <algorithm>

void CLineList::Add(int editorLine, int controllerLine) { entries_.push_back({editorLine, controllerLine}); }

void CLineList::RemoveAndRenumber(int controllerLine) {
  const auto at = std::find_if(entries_.begin(), entries_.end(),
                               [controllerLine](const Entry& e) { return e.controllerLine == controllerLine; });
  if (at == entries_.end()) return;
  for (auto later = entries_.erase(at); later != entries_.end(); ++later) --later->controllerLine;
}

int CLineList::FindEditorLine(int controllerLine) const {
  for (const Entry& e : entries_)
    if (e.controllerLine == controllerLine) return e.editorLine;
  return -1;
}
