#pragma once
#include <map>
#include <string>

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
  using Entries = std::map<int, std::string>;

  // Keys arrive in any order, descending ones too: a tree keeps each
  // insertion logarithmic, and its positions stay valid across insertions.
  Entries entries_;
  Entries::const_iterator cursor_ = entries_.end();     // end(): no cursor
  Entries::const_iterator selected_ = entries_.end();   // end(): nothing selected
};
