#pragma once
#include <map>
#include <optional>
#include <string>
#include <unordered_map>

// Program labels (name with its leading colon) and the command line each
// names, in ascending order of line, each name once.
class CLabelList {
public:
  struct Label {
    std::string name;
    int line;
  };

  virtual ~CLabelList() = default;

  bool Add(const std::string& name, int line);  // false when the name is there already
  int Find(const std::string& name) const;      // -1 when none
  std::optional<Label> PopFront();

private:
  // Listings bring a label per jump: the line order sits in a tree and the
  // names in a hash table, so adding, finding and popping stay cheap.
  std::multimap<int, std::string> byLine_;
  std::unordered_map<std::string, int> lines_;
};
