/*
 * Loads one controller parameter from a binary record, then holds its value and converts it to and
 * from text. The constructor calls the private readers in the order the bytes are stored: flags,
 * texts and timing, index range, index names, value with limits, tags. A bad field fails the
 * reader and leaves the rest of the object at its defaults. Without an index the value lives in
 * intValue_, doubleValue_ or list_, as type_ says; an indexed parameter also owns a register,
 * which the methods ending in At use.
 */
#include "parameters/CParameter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "parameters/CByteReader.h"
#include "parameters/CRegister.h"
#include "parameters/CSortedList.h"
#include "parameters/ParameterText.h"
#include "platform/IQuestions.h"

// Facts about the record that matter only while it is being read, so they are passed between the
// readers and not kept in the parameter.
struct CParameter::RecordFlags {
  std::uint8_t version = 0;
  bool perIndex = false;
  bool indexNames = false;
  int typeCode = 0;
};

namespace {

// Clears the flag bits a version does not define. Up to version 3 bits 6 and 7 are dropped, so
// perIndex and indexNames read as false; version 4 adds bit 6 and later versions keep the whole
// byte.
std::uint8_t FlagMask(std::uint8_t version) {
  if (version <= 3) return 0x3F;
  if (version == 4) return 0x7F;
  return 0xFF;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A list: entry count, (key, text) entries, and the selected key when the record has a value.
std::unique_ptr<CSortedList> ReadList(CByteReader& file, bool withSelection) {
  auto list = std::make_unique<CSortedList>();
  std::uint32_t count = file.ReadU32();
  // An entry takes at least five bytes, four for the key and one for the text, so a larger count
  // cannot be real. With 14 bytes left, at most two entries pass. Dividing avoids the overflow
  // that count * 5 could give.
  if (count > file.Remaining() / 5) {
    file.Fail();
    return list;
  }
  for (std::uint32_t i = 0; i < count && !file.Failed(); ++i) {
    int key = file.ReadI32();
    std::string text = file.ReadText8();
    list->Insert(key, text);
  }
  // The selected key is stored behind the entries, so the list is filled by the time it is
  // selected.
  if (withSelection) list->SelectKey(file.ReadI32());
  return list;
}

std::string IndexLabel(const std::string& name, const std::string& caption, int index) {
  // Each extra digit takes two blanks off the gap: ten for 0 to 9, eight for 10 to 99, six for
  // anything else, negative numbers included. Name "XA", caption "Speed" and index 7 give "XA7",
  // ten blanks, then "Speed 7."
  const char* blanks = "      ";
  if (index >= 0 && index <= 9) blanks = "          ";
  else if (index >= 10 && index <= 99) blanks = "        ";
  std::string number = parametertext::FormatInt(index);
  return name + number + blanks + caption + " " + number + ".";
}

}  // namespace

CParameter::CParameter(CByteReader& file, const std::string& name, std::uint8_t version)
    : name_(name), list_(std::make_unique<CSortedList>()) {
  // For example, 0x15 means a value is present (bit 0), the parameter is indexed (bit 2) and the
  // type code is 1 (bits 4 and 5), an integer.
  std::uint8_t bits = file.ReadU8() & FlagMask(version);
  RecordFlags flags;
  flags.version = version;
  hasValue_ = bits & 0x01;
  hasLimits_ = bits & 0x02;
  indexed_ = bits & 0x04;
  inShortSet_ = bits & 0x08;
  flags.typeCode = (bits >> 4) & 0x03;
  flags.perIndex = bits & 0x40;
  flags.indexNames = bits & 0x80;
  caption_ = file.ReadText8();
  replyText_ = file.ReadText8();
  timeout_ = file.ReadI32();
  delay_ = file.ReadI32();
  replyLines_ = file.ReadU8();
  // Type code 3 has no meaning and is refused before the index range is read. Nothing after this
  // point is read for a refused record, and type_ stays kInteger.
  if (flags.typeCode == 3 || !ReadIndexRange(file, flags)) {
    file.Fail();
    return;
  }
  // The codes in the file are not the class constants: 0 in the file is a double, while kDouble is
  // 1.
  type_ = flags.typeCode == 0 ? kDouble : (flags.typeCode == 1 ? kInteger : kList);
  std::vector<std::string> names = ReadIndexNames(file, flags);
  if (type_ == kList) ReadListPart(file, flags);
  else ReadNumberPart(file, flags);
  // The names come before the values in the record, but the register to hold them is only made by
  // the two part readers, so they wait in a local vector until now.
  if (register_) {
    for (std::size_t i = 0; i < names.size(); ++i) register_->SetNameAt(static_cast<int>(firstIndex_ + i), names[i]);
  }
  ReadTags(file);
}

// Builds a separate register and list object for the copy instead of sharing the pointers. The
// list is copied for number types too, since list_ is set whatever the type.
CParameter::CParameter(const CParameter& other)
    : register_(other.register_ ? std::make_unique<CRegister>(*other.register_) : nullptr),
      caption_(other.caption_),
      name_(other.name_),
      replyText_(other.replyText_),
      tags_(other.tags_),
      type_(other.type_),
      hasValue_(other.hasValue_),
      hasLimits_(other.hasLimits_),
      indexed_(other.indexed_),
      inShortSet_(other.inShortSet_),
      timeout_(other.timeout_),
      delay_(other.delay_),
      replyLines_(other.replyLines_),
      firstIndex_(other.firstIndex_),
      lastIndex_(other.lastIndex_),
      intValue_(other.intValue_),
      doubleValue_(other.doubleValue_),
      list_(std::make_unique<CSortedList>(other.list_.get())),
      intStep_(other.intStep_),
      intMin_(other.intMin_),
      intMax_(other.intMax_),
      doubleStep_(other.doubleStep_),
      doubleMin_(other.doubleMin_),
      doubleMax_(other.doubleMax_) {}

CParameter::~CParameter() = default;

// Indices are 32-bit signed in the register, so a range must stay within
// that, run upwards and stay small enough to hold.
bool CParameter::ReadIndexRange(CByteReader& file, const RecordFlags& flags) {
  // Version 2 stores both index fields even for a parameter without an index, so they must be
  // consumed to keep the reader in step.
  if (flags.version != 2 && !indexed_) return true;
  firstIndex_ = file.ReadU32();
  lastIndex_ = file.ReadU32();
  if (!indexed_ || file.Failed()) return !file.Failed();
  // The order test comes first because the subtraction is unsigned and would wrap for a range that
  // runs down. 1 to 65536 passes with a difference of 65535; 0 to 65536 is refused.
  return lastIndex_ >= firstIndex_ && lastIndex_ <= static_cast<std::uint32_t>(INT_MAX) &&
         lastIndex_ - firstIndex_ < kMaxIndexRange;
}

std::vector<std::string> CParameter::ReadIndexNames(CByteReader& file, const RecordFlags& flags) {
  std::vector<std::string> names;
  if (!indexed_ || !flags.indexNames || flags.version < 5) return names;
  // Cannot overflow or be zero, because ReadIndexRange has already checked the range of an indexed
  // parameter.
  std::uint32_t count = lastIndex_ - firstIndex_ + 1;
  if (count > file.Remaining()) {
    file.Fail();
    return names;
  }
  names.reserve(count);
  for (std::uint32_t i = 0; i < count && !file.Failed(); ++i) names.push_back(file.ReadText8());
  return names;
}

void CParameter::ReadNumberPart(CByteReader& file, const RecordFlags& flags) {
  // Version 2 records carry a value and limits whatever their flags say; later ones only where the
  // flag is set.
  const bool valuePresent = flags.version == 2 || hasValue_;
  if (!indexed_) {
    if (valuePresent) ReadOwnValue(file);
  } else if (flags.version <= 3) {
    // The register answers the parameter's value for every index.
    if (valuePresent) ReadOwnValue(file);
    register_ = type_ == kDouble ? std::make_unique<CRegister>(kDouble, doubleValue_)
                                 : std::make_unique<CRegister>(kInteger, intValue_);
  } else {
    // From version 4 on the register starts with zero as its default, and the stored values, if
    // there are any, are put in afterwards.
    register_ = type_ == kDouble ? std::make_unique<CRegister>(kDouble, 0.0) : std::make_unique<CRegister>(kInteger, 0);
    if (valuePresent) ReadRegisterValues(file, flags);
  }
  if (flags.version != 2 && !hasLimits_) return;
  if (type_ == kDouble) {
    doubleStep_ = file.ReadDouble();
    doubleMin_ = file.ReadDouble();
    doubleMax_ = file.ReadDouble();
  } else {
    intStep_ = file.ReadI32();
    intMin_ = file.ReadI32();
    intMax_ = file.ReadI32();
  }
}

void CParameter::ReadOwnValue(CByteReader& file) {
  if (type_ == kDouble) doubleValue_ = file.ReadDouble();
  else intValue_ = file.ReadI32();
}

// One value per index, one value that every index takes, or (version 4) one
// value that only the parameter keeps.
void CParameter::ReadRegisterValues(CByteReader& file, const RecordFlags& flags) {
  const bool isDouble = type_ == kDouble;
  const std::uint32_t count = lastIndex_ - firstIndex_ + 1;
  if (!flags.perIndex && flags.version == 4) {
    ReadOwnValue(file);
    return;
  }
  // Checks that the bytes for all values are there before any is stored. Ten doubles need 80
  // bytes, ten integers 40.
  if (flags.perIndex && count > file.Remaining() / (isDouble ? 8 : 4)) {
    file.Fail();
    return;
  }
  double shared = 0.0;
  int sharedInt = 0;
  // A shared value takes a few bytes yet fills up to 65536 entries, so the bytes left say nothing
  // about the cost. The reader is asked for the entries instead, and a refusal ends the method
  // before the value is read.
  if (!flags.perIndex && !file.SpendEntries(count)) return;
  if (!flags.perIndex) {
    if (isDouble) shared = file.ReadDouble();
    else sharedInt = file.ReadI32();
  }
  for (std::uint32_t i = 0; i < count && !file.Failed(); ++i) {
    int index = static_cast<int>(firstIndex_ + i);
    if (isDouble) register_->SetDoubleAt(index, flags.perIndex ? file.ReadDouble() : shared);
    else register_->SetIntAt(index, flags.perIndex ? file.ReadI32() : sharedInt);
  }
}

void CParameter::ReadListPart(CByteReader& file, const RecordFlags& flags) {
  const bool withSelection = flags.version == 2 || hasValue_;
  if (indexed_) register_ = std::make_unique<CRegister>(kList, static_cast<const CSortedList*>(nullptr));
  // Separate lists per index exist only from version 6 on. In all other cases the record holds one
  // list, which goes to list_ even if the parameter is indexed.
  if (!(indexed_ && flags.perIndex && flags.version >= 6)) {
    list_ = ReadList(file, withSelection);
    return;
  }
  const std::uint32_t count = lastIndex_ - firstIndex_ + 1;
  // Even an empty list takes four bytes for its entry count.
  if (count > file.Remaining() / 4) {
    file.Fail();
    return;
  }
  for (std::uint32_t i = 0; i < count && !file.Failed(); ++i) {
    register_->SetListAt(static_cast<int>(firstIndex_ + i), ReadList(file, withSelection));
  }
}

void CParameter::ReadTags(CByteReader& file) {
  std::uint32_t count = file.ReadU32();
  if (count > file.Remaining() / 4) {
    file.Fail();
    return;
  }
  tags_.reserve(count);
  for (std::uint32_t i = 0; i < count && !file.Failed(); ++i) tags_.push_back(file.ReadI32());
  // HasTag and AddTag search by halves, so the ids must be sorted and unique whatever order the
  // file has. 5, 2, 5 becomes 2, 5.
  std::sort(tags_.begin(), tags_.end());
  tags_.erase(std::unique(tags_.begin(), tags_.end()), tags_.end());
}

bool CParameter::HasTag(int tag) const { return std::binary_search(tags_.begin(), tags_.end(), tag); }

void CParameter::AddTag(int tag) {
  // Inserts at the sorted place and ignores an id that is already there, which keeps the order
  // HasTag relies on.
  auto at = std::lower_bound(tags_.begin(), tags_.end(), tag);
  if (at == tags_.end() || *at != tag) tags_.insert(at, tag);
}

// A list answers with its selected key. A double is not rounded: it shows a message and gives 0.
int CParameter::GetInt() const {
  if (type_ == kInteger) return intValue_;
  if (type_ == kList) return list_->GetSelectedKey();
  platform::ShowMessage("Cannot Get Integer value (Wrong Type!)");
  return 0;
}

double CParameter::GetDouble() const {
  if (type_ == kDouble) return doubleValue_;
  platform::ShowMessage("Cannot Get Double value (Wrong Type!)");
  return 0.0;
}

// The parameter keeps ownership of the list, so the pointer must not be deleted or used after the
// parameter is gone.
CSortedList* CParameter::GetList() const {
  if (type_ == kList) return list_.get();
  platform::ShowMessage("Cannot Get List value (Wrong Type!)");
  return nullptr;
}

std::string CParameter::GetText() const {
  if (type_ == kDouble) return parametertext::FormatDouble(doubleValue_);
  if (type_ == kList) return parametertext::FormatInt(list_->GetSelectedKey());
  return parametertext::FormatInt(intValue_);
}

void CParameter::SetInt(int value) {
  // For a list the number is a key to select. A double ignores the call without a message.
  if (type_ == kInteger) intValue_ = value;
  else if (type_ == kList) list_->SelectKey(value);
}

void CParameter::SetDouble(double value) {
  if (type_ == kDouble && std::isfinite(value)) doubleValue_ = value;
}

bool CParameter::SetFromText(const std::string& text) {
  // Indexed parameters leave here before the type is looked at, because their text carries an
  // index with each value.
  if (indexed_) return SetIndexedText(text);
  switch (type_) {
    case kInteger: return SetIntegerText(text);
    case kDouble: {
      const auto value = parametertext::FiniteNumber(text);
      if (value) doubleValue_ = *value;
      return value.has_value();
    }
    // The result is true whether or not the text matches an entry.
    case kList: list_->SelectText(text); return true;
    default: platform::ShowMessage("ERROR!"); return true;
  }
}

// "#" then binary digits, most significant first; any other character is a 0.
// Digits beyond 32 shift the earliest ones out.
bool CParameter::SetIntegerText(const std::string& text) {
  if (text.empty() || text[0] != '#') {
    const auto value = parametertext::IntNumber(text);
    if (value) intValue_ = *value;
    return value.has_value();
  }
  // "#101" runs through 1, 2 and 5. A "#" with nothing behind it gives 0, and a one in the top
  // place of 32 digits makes the value negative.
  std::uint32_t bits = 0;
  for (std::size_t i = 1; i < text.size(); ++i) bits = (bits << 1) | (text[i] == '1' ? 1u : 0u);
  intValue_ = static_cast<std::int32_t>(bits);
  return true;
}

// A controller's answer: one "<name><index>=<value>" line per carriage return.
// A repeat of the first index means the controller started its list again.
bool CParameter::SetIndexedText(const std::string& answer) {
  // Without a register there is nowhere to store the answer, and that counts as success.
  if (!register_) return true;
  bool taken = true;
  bool haveFirst = false;
  int firstIndex = 0;
  std::size_t start = 0;
  // Text behind the last carriage return is not used, so an answer must end with one for its last
  // line to count.
  for (std::size_t end = answer.find('\r'); end != std::string::npos; start = end + 1, end = answer.find('\r', start)) {
    std::string line = answer.substr(start, end - start);
    auto digit = std::find_if(line.begin(), line.end(), IsDigit);
    if (digit == line.end()) continue;
    // Drops the name by cutting up to the first digit. "XA3=12" becomes "3=12", which gives index
    // 3 and value "12".
    line.erase(line.begin(), digit);
    std::size_t equals = line.find('=');
    int index = parametertext::AtoI(line.substr(0, equals));
    std::string value = equals == std::string::npos ? "" : line.substr(equals + 1);
    if (!haveFirst) {
      haveFirst = true;
      firstIndex = index;
    } else if (index == firstIndex) {
      continue;
    }
    // A refused value does not stop the loop, so a false result can come with other indices
    // already changed.
    if (!register_->SetFromTextAt(index, value)) taken = false;
  }
  return taken;
}

void CParameter::Step(bool up) {
  if (type_ == kInteger) {
    // Works in 64 bits so that neither the sum nor the negated step can overflow.
    std::int64_t value = static_cast<std::int64_t>(intValue_) + (up ? intStep_ : -static_cast<std::int64_t>(intStep_));
    // Only the limit in the direction of travel is applied. With value 8, step 5 and maximum 10, a
    // step up gives 10.
    if (up && value > intMax_) value = intMax_;
    if (!up && value < intMin_) value = intMin_;
    // A negative step can move the value past the 32-bit end that the limit above did not test, so
    // it is clamped once more before the cast.
    intValue_ = static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
    return;
  }
  if (type_ != kDouble) return;
  if (up) doubleValue_ = std::min(doubleValue_ + doubleStep_, doubleMax_);
  else doubleValue_ = std::max(doubleValue_ - doubleStep_, doubleMin_);
}

// Counts the indices of the record's range, both ends included: 3 to 7 gives 5. GetIndexCount asks
// the register instead.
int CParameter::GetIndexRange() const { return static_cast<int>(lastIndex_ - firstIndex_ + 1); }

int CParameter::GetIndexCount() const { return register_ ? register_->GetCount() : 0; }

int CParameter::GetFirstStoredIndex() const { return register_ ? register_->GetFirstIndex() : 0; }

// Without a register the index comes back unchanged, so a loop over the indices must be bounded by
// GetIndexCount and not wait for an end mark.
int CParameter::GetNextIndex(int index) const { return register_ ? register_->GetNextIndex(index) : index; }

int CParameter::GetIntAt(int index) const { return register_ ? register_->GetIntAt(index) : 0; }

double CParameter::GetDoubleAt(int index) const { return register_ ? register_->GetDoubleAt(index) : 0.0; }

CSortedList* CParameter::GetListAt(int index) const { return register_ ? register_->GetListAt(index) : nullptr; }

std::string CParameter::GetTextAt(int index) const {
  if (type_ == kDouble) return parametertext::FormatDouble(GetDoubleAt(index));
  if (type_ == kList) {
    const CSortedList* list = GetListAt(index);
    // An index without a list reads as key 0.
    return parametertext::FormatInt(list ? list->GetSelectedKey() : 0);
  }
  return parametertext::FormatInt(GetIntAt(index));
}

void CParameter::SetIntAt(int index, int value) {
  if (register_) register_->SetIntAt(index, value);
}

void CParameter::SetDoubleAt(int index, double value) {
  // Values that are not finite are dropped silently, as in SetDouble.
  if (register_ && std::isfinite(value)) register_->SetDoubleAt(index, value);
}

bool CParameter::SetFromTextAt(int index, const std::string& text) {
  // True without a register, where the text is simply ignored.
  return !register_ || register_->SetFromTextAt(index, text);
}

std::string CParameter::GetIndexCaption(int index) const {
  // A name given to the index wins; the label built from name, caption and number is the fallback.
  std::string name = register_ ? register_->GetNameAt(index) : "";
  if (!name.empty()) return name;
  return IndexLabel(name_, caption_, index);
}
