/*
 * Keeps the choices in a map, with the cursor and the selection as iterators into it. A walk
 * starts with GetFirstText, since GetNextText cannot leave end() by itself. The selection moves
 * independently of that walk.
 */
#include "parameters/CSortedList.h"

CSortedList::CSortedList(const CSortedList* source) {
  if (!source) return;
  entries_ = source->entries_;
  // An iterator belongs to one map, so the selection is found again by key in the copy.
  if (source->selected_ != source->entries_.end()) selected_ = entries_.find(source->selected_->first);
}

CSortedList::CSortedList(const CSortedList& other) : CSortedList(&other) {}

// A key already present keeps its old text.
void CSortedList::Insert(int key, const std::string& text) { entries_.emplace(key, text); }

std::string CSortedList::GetFirstText() {
  cursor_ = entries_.begin();
  return cursor_ == entries_.end() ? "" : cursor_->second;
}

std::string CSortedList::GetNextText() {
  if (cursor_ == entries_.end() || ++cursor_ == entries_.end()) {
    cursor_ = entries_.end();
    return "";
  }
  return cursor_->second;
}

int CSortedList::GetCursorKey() const { return cursor_ == entries_.end() ? 0 : cursor_->first; }

std::string CSortedList::GetSelectedText() const { return selected_ == entries_.end() ? "" : selected_->second; }

int CSortedList::GetSelectedKey() const { return selected_ == entries_.end() ? 0 : selected_->first; }

void CSortedList::SelectText(const std::string& text) {
  selected_ = entries_.end();
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->second == text) {
      selected_ = it;
      return;
    }
  }
}

// emplace yields the existing entry for a known key; an unknown key is added with empty text and
// selected.
void CSortedList::SelectKey(int key) { selected_ = entries_.emplace(key, "").first; }
