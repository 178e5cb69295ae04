#pragma once
#include <vector>

// Which indexes of a "DATA" answer came: a measurement is used only when
// every index its reader needs came, so that a value never sent is never
// taken for a measured 0.
class CDataIndexes {
public:
  CDataIndexes(int first, int last);

  void Clear();
  // An index outside first..last is no value this reader needs.
  void Note(long long index);
  bool Complete() const;

private:
  int first_;
  std::vector<bool> came_;
};
