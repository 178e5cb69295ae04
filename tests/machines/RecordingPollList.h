/*
 * Keeps the rows in a vector whose positions are the item numbers, so deleting a row moves the
 * later ones up by one.
 */
#pragma once
// The poll-list window as a test sees it: its commands, the values shown and its button.
#include <string>
#include <utility>
#include <vector>

#include "machines/IPollList.h"
#include "machines/MachineText.h"

namespace optest {

class RecordingPollList : public IPollList {
public:
  explicit RecordingPollList(std::vector<std::string> commands) {
    for (auto& c : commands) items.push_back({std::move(c), ""});
  }
  void SetPollCheck() override { pressed = true; }
  void ClearPollCheck() override { pressed = false; }
  int ItemCount() const override { return static_cast<int>(items.size()); }
  // An item number out of range throws here, whereas DeleteItem needs a valid one, as erasing
  // outside the vector is undefined.
  std::string ItemText(int item) const override { return items.at(item).command; }
  void SetValueText(int item, const std::string& text) override {
    items.at(item).value = text;
    ++values;
  }
  // Ignores case and gives the first match when a command is listed twice, or -1 when there is
  // none.
  int FindItem(const std::string& text) const override {
    for (std::size_t i = 0; i < items.size(); ++i)
      if (machinetext::EqualsNoCase(items[i].command, text)) return static_cast<int>(i);
    return -1;
  }
  void DeleteItem(int item) override { items.erase(items.begin() + item); }
  void SizeValueColumn() override {}

  struct Item {
    std::string command;
    std::string value;
  };
  std::vector<Item> items;
  bool pressed = false;
  int values = 0;
};

}  // namespace optest
