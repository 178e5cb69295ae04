#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The line map of a parsed program: for each controller line, the editor
// line it came from, in ascending order of controller line.
class CLineList {
public:
  virtual ~CLineList() = default;

  // Controller lines are added in strictly ascending order; one that is not
  // above the last is not entered.
  void Add(int editorLine, int controllerLine);
  // Removes that controller line's entry and moves every later one up by one.
  void RemoveAndRenumber(int controllerLine);
  void RemoveAll();
  int FindEditorLine(int controllerLine) const;  // -1 when none
  bool IsEmpty() const { return count_ == 0; }
  std::size_t Count() const { return count_; }

private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  // An entry's controller line plus one is the sum of the steps of the
  // entries up to it; a removed entry keeps step 0. Removing an entry then
  // hands its step, less one, to the next entry and touches nothing later,
  // and the sums sit in a binary indexed tree.
  std::size_t Locate(int controllerLine) const;       // the entry's index, or kNone
  std::size_t FirstReaching(std::int64_t sum) const;  // the first index whose sum reaches sum
  void AddToStep(std::size_t index, std::int64_t delta);

  std::vector<int> editorLines_;
  std::vector<std::int64_t> steps_;
  std::vector<std::int64_t> tree_;  // tree_[i - 1]: the steps of the entries (i - lowbit(i), i]
  std::int64_t total_ = 0;          // the last entry's controller line plus one
  std::size_t count_ = 0;
};
