#pragma once
#include <vector>

// The line map of a parsed program: for each controller line, the editor
// line it came from, in ascending order of controller line.
class CLineList {
public:
  virtual ~CLineList() = default;

  void Add(int editorLine, int controllerLine);
  // Removes that controller line's entry and moves every later one up by one.
  void RemoveAndRenumber(int controllerLine);
  void RemoveAll() { entries_.clear(); }
  int FindEditorLine(int controllerLine) const;  // -1 when none
  bool IsEmpty() const { return entries_.empty(); }
  std::size_t Count() const { return entries_.size(); }

private:
  struct Entry {
    int editorLine;
    int controllerLine;
  };
  std::vector<Entry> entries_;
};
