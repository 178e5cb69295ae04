#pragma once
#include <list>

#include <QString>

// The command line's history: the last five commands and the one last recalled.
class CCommandList {
public:
  static constexpr int kCapacity = 5;

  virtual ~CCommandList() = default;

  // An empty text is not kept, but it still forgets the recalled entry.
  void Add(const QString& text);
  QString GetOldest();
  QString GetNewest();
  QString GetPrevious();
  QString GetNext();
  int Count() const { return static_cast<int>(entries_.size()); }

private:
  QString CursorText() const;

  std::list<QString> entries_;  // oldest first
  std::list<QString>::iterator cursor_ = entries_.end();
};
