/*
 * Keeps the recent commands in a list and steps through it with an iterator. entries_.end() stands
 * for "nothing recalled": from there GetPrevious starts at the newest entry and GetNext at the
 * oldest. Stepping stops at either end instead of wrapping, and an empty list gives an empty text.
 */
#include "app/CCommandList.h"

#include <iterator>

void CCommandList::Add(const QString& text) {
  // Done before the oldest entry may be dropped, so the cursor cannot be left on an erased one.
  cursor_ = entries_.end();
  if (text.isEmpty()) return;
  entries_.push_back(text);
  if (Count() > kCapacity) entries_.pop_front();
}

QString CCommandList::CursorText() const { return cursor_ == entries_.end() ? QString() : *cursor_; }

QString CCommandList::GetOldest() {
  cursor_ = entries_.begin();
  return CursorText();
}

QString CCommandList::GetNewest() {
  cursor_ = entries_.empty() ? entries_.end() : std::prev(entries_.end());
  return CursorText();
}

QString CCommandList::GetPrevious() {
  if (cursor_ == entries_.end()) return GetNewest();
  if (cursor_ != entries_.begin()) --cursor_;
  return CursorText();
}

QString CCommandList::GetNext() {
  if (cursor_ == entries_.end()) return GetOldest();
  if (std::next(cursor_) != entries_.end()) ++cursor_;
  return CursorText();
}
