#pragma once
#include <cstddef>
#include <string>
#include <vector>

// The choices of a list parameter: (key, text) in ascending key order,
// with a walking cursor and one selected entry.
class CSortedList {
public:
  CSortedList() = default;
  // A copy keeps the source's entries and its selection; no source gives an empty list.
  explicit CSortedList(const CSortedList* source);
  CSortedList(const CSortedList& other);
  CSortedList& operator=(const CSortedList&) = delete;
  virtual ~CSortedList() = default;

  void Insert(int key, const std::string& text);

  std::string GetFirstText();
  std::string GetNextText();
  int GetCursorKey() const;

  std::string GetSelectedText() const;
  int GetSelectedKey() const;

  void SelectText(const std::string& text);
  void SelectKey(int key);

private:
  struct Entry {
    int key;
    std::string text;
  };
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  std::size_t LowerBound(int key) const;

  std::vector<Entry> entries_;
  std::size_t cursor_ = kNone;
  std::size_t selected_ = kNone;
};
