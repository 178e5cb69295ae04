/*
 * Stores values per index in a vector kept in first-stored order, beside a hash map from index to
 * vector position. Setters reach an entry through FindNode, which adds a missing one, while value
 * getters use Lookup, which never does. Entries are not removed, so a stored position stays right
 * for the register's life.
 */
#include "parameters/CRegister.h"

#include "parameters/CParameter.h"
#include "parameters/CSortedList.h"
#include "parameters/ParameterText.h"

CRegister::CRegister(int elementType, int defaultValue) : elementType_(elementType), defaultInt_(defaultValue) {}

CRegister::CRegister(int elementType, double defaultValue)
    : elementType_(elementType), defaultDouble_(defaultValue) {}

CRegister::CRegister(int elementType, const CSortedList* defaultList)
    : elementType_(elementType), defaultList_(defaultList) {}

// A unique_ptr cannot be copied, so the lists held by entries are cloned and then change
// independently. The positions can be taken over because entries are appended in the same order.
// The default list is shared, not owned, and must outlive both registers.
CRegister::CRegister(const CRegister& other)
    : elementType_(other.elementType_),
      defaultInt_(other.defaultInt_),
      defaultDouble_(other.defaultDouble_),
      defaultList_(other.defaultList_),
      positions_(other.positions_) {
  entries_.reserve(other.entries_.size());
  for (const Entry& source : other.entries_) {
    Entry& copy = entries_.emplace_back();
    copy.index = source.index;
    copy.intValue = source.intValue;
    copy.doubleValue = source.doubleValue;
    copy.name = source.name;
    if (source.list) copy.list = std::make_unique<CSortedList>(*source.list);
  }
}

// Defined here, where CSortedList is complete, because deleting a list through unique_ptr needs
// that.
CRegister::~CRegister() = default;

// The reference holds only until another entry is added, since growth may move the vector.
CRegister::Entry& CRegister::FindNode(int index) {
  // The size before the append is the new entry's position: storing index 7, then 3, maps 7 to 0
  // and 3 to 1.
  auto [it, added] = positions_.try_emplace(index, entries_.size());
  if (added) entries_.emplace_back().index = index;
  return entries_[it->second];
}

const CRegister::Entry* CRegister::Lookup(int index) const {
  auto it = positions_.find(index);
  return it == positions_.end() ? nullptr : &entries_[it->second];
}

void CRegister::SetIntAt(int index, int value) {
  Entry& entry = FindNode(index);
  if (elementType_ != CParameter::kList) {
    entry.intValue = value;
    return;
  }
  if (entry.list) entry.list->SelectKey(value);
}

void CRegister::SetDoubleAt(int index, double value) { FindNode(index).doubleValue = value; }

// Parsing comes before the setter, so refused text adds no entry. Types other than kDouble are
// read as an integer, which for a list register is the key to select.
bool CRegister::SetFromTextAt(int index, const std::string& text) {
  if (elementType_ == CParameter::kDouble) {
    const auto value = parametertext::FiniteNumber(text);
    if (value) SetDoubleAt(index, *value);
    return value.has_value();
  }
  const auto value = parametertext::IntNumber(text);
  if (value) SetIntAt(index, *value);
  return value.has_value();
}

void CRegister::SetListAt(int index, std::unique_ptr<CSortedList> list) { FindNode(index).list = std::move(list); }

void CRegister::SetNameAt(int index, const std::string& name) { FindNode(index).name = name; }

int CRegister::GetIntAt(int index) const {
  const Entry* entry = Lookup(index);
  if (elementType_ == CParameter::kList) {
    // A list register answers the selected key of the index's own list, else of the default list.
    const CSortedList* list = entry && entry->list ? entry->list.get() : defaultList_;
    return list ? list->GetSelectedKey() : 0;
  }
  return entry ? entry->intValue : defaultInt_;
}

double CRegister::GetDoubleAt(int index) const {
  const Entry* entry = Lookup(index);
  return entry ? entry->doubleValue : defaultDouble_;
}

CSortedList* CRegister::GetListAt(int index) const {
  if (elementType_ != CParameter::kList) return nullptr;
  const Entry* entry = Lookup(index);
  return entry ? entry->list.get() : nullptr;
}

std::string CRegister::GetNameAt(int index) const {
  const Entry* entry = Lookup(index);
  return entry ? entry->name : "";
}

int CRegister::GetFirstIndex() const { return entries_.empty() ? 0 : entries_.front().index; }

// An unknown or last index is returned unchanged, so a walk ends when the answer repeats: after
// storing 7 and 3, 7 gives 3 and 3 gives 3.
int CRegister::GetNextIndex(int index) const {
  auto it = positions_.find(index);
  if (it == positions_.end() || it->second + 1 >= entries_.size()) return index;
  return entries_[it->second + 1].index;
}
