#pragma once
#include <optional>
#include <string>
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
  std::vector<Label> labels_;
};
