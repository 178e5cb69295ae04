#pragma once
#include <string>

// The poll-list window as the poll operation sees it: its "&Poll" button
// and its list, column 0 the commands, column 1 their values.
class IPollList {
public:
  virtual ~IPollList() = default;
  virtual void SetPollCheck() = 0;
  virtual void ClearPollCheck() = 0;
  virtual int ItemCount() const = 0;
  virtual std::string ItemText(int item) const = 0;
  virtual void SetValueText(int item, const std::string& text) = 0;
  // The list's own search: the whole text, without regard to case; -1 when none.
  virtual int FindItem(const std::string& text) const = 0;
  virtual void DeleteItem(int item) = 0;
  virtual void SizeValueColumn() = 0;
};
