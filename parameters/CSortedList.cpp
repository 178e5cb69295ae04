#include "parameters/CSortedList.h"

#include <algorithm>

CSortedList::CSortedList(const CSortedList* source) {
  if (!source) return;
  entries_ = source->entries_;
  selected_ = source->selected_;
}

CSortedList::CSortedList(const CSortedList& other)
    : entries_(other.entries_), cursor_(kNone), selected_(other.selected_) {}

std::size_t CSortedList::LowerBound(int key) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                             [](const Entry& e, int k) { return e.key < k; });
  return static_cast<std::size_t>(it - entries_.begin());
}

void CSortedList::Insert(int key, const std::string& text) {
  std::size_t at = LowerBound(key);
  if (at < entries_.size() && entries_[at].key == key) return;
  entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(at), Entry{key, text});
  if (cursor_ != kNone && cursor_ >= at) ++cursor_;
  if (selected_ != kNone && selected_ >= at) ++selected_;
}

std::string CSortedList::GetFirstText() {
  if (entries_.empty()) {
    cursor_ = kNone;
    return "";
  }
  cursor_ = 0;
  return entries_[0].text;
}

std::string CSortedList::GetNextText() {
  if (cursor_ == kNone || cursor_ + 1 >= entries_.size()) {
    cursor_ = kNone;
    return "";
  }
  ++cursor_;
  return entries_[cursor_].text;
}

int CSortedList::GetCursorKey() const { return cursor_ == kNone ? 0 : entries_[cursor_].key; }

std::string CSortedList::GetSelectedText() const { return selected_ == kNone ? "" : entries_[selected_].text; }

int CSortedList::GetSelectedKey() const { return selected_ == kNone ? 0 : entries_[selected_].key; }

void CSortedList::SelectText(const std::string& text) {
  selected_ = kNone;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].text == text) {
      selected_ = i;
      return;
    }
  }
}

void CSortedList::SelectKey(int key) {
  Insert(key, "");
  selected_ = LowerBound(key);
}
