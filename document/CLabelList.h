#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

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
  struct Entry {
    Label label;
    std::size_t order;  // of adding
  };

  // Listings bring a label per jump: the names sit in a hash table, and the
  // labels in a plain array that is put in line order once, when the first
  // is popped, the next one to pop last; so adding, finding and popping
  // stay cheap and the array stays in one piece of memory.
  void SortForPopping();

  std::vector<Entry> byLine_;
  bool sorted_ = true;
  std::size_t added_ = 0;
  std::unordered_map<std::string, int> lines_;
};
