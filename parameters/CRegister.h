#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CSortedList;

// The per-index values of a register array, in the order the indices were
// first stored; an index without an entry answers the default.
class CRegister {
public:
  CRegister(int elementType, int defaultValue);
  CRegister(int elementType, double defaultValue);
  CRegister(int elementType, const CSortedList* defaultList);
  CRegister(const CRegister& other);
  CRegister& operator=(const CRegister&) = delete;
  virtual ~CRegister();

  int GetElementType() const { return elementType_; }

  void SetIntAt(int index, int value);
  void SetDoubleAt(int index, double value);
  // False, with the entry as it was, for a value the element type cannot hold.
  bool SetFromTextAt(int index, const std::string& text);
  void SetListAt(int index, std::unique_ptr<CSortedList> list);
  void SetNameAt(int index, const std::string& name);

  int GetIntAt(int index) const;
  double GetDoubleAt(int index) const;
  CSortedList* GetListAt(int index) const;
  std::string GetNameAt(int index) const;

  int GetFirstIndex() const;
  int GetNextIndex(int index) const;
  int GetCount() const { return static_cast<int>(entries_.size()); }

private:
  struct Entry {
    int index = 0;
    int intValue = 0;
    double doubleValue = 0.0;
    std::unique_ptr<CSortedList> list;
    std::string name;
  };

  Entry& FindNode(int index);
  const Entry* Lookup(int index) const;

  int elementType_;
  int defaultInt_ = 0;
  double defaultDouble_ = 0.0;
  const CSortedList* defaultList_ = nullptr;
  std::vector<Entry> entries_;
  std::unordered_map<int, std::size_t> positions_;
};
