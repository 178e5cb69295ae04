#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CByteReader;
class CRegister;
class CSortedList;

// One command or parameter of a controller family: its traffic figures,
// its tags, and its value (integer, double or list), per index when it is
// a register array.
class CParameter {
public:
  static constexpr int kInteger = 0;
  static constexpr int kDouble = 1;
  static constexpr int kList = 2;

  // The largest index range a command-list record may give.
  static constexpr std::uint32_t kMaxIndexRange = 65536;

  // Reads one record of a command-list file; a malformed record fails the reader.
  CParameter(CByteReader& file, const std::string& name, std::uint8_t version);
  CParameter(const CParameter& other);
  CParameter& operator=(const CParameter&) = delete;
  virtual ~CParameter();

  const std::string& GetName() const { return name_; }
  const std::string& GetCaption() const { return caption_; }
  int GetType() const { return type_; }
  bool HasValue() const { return hasValue_; }
  bool HasLimits() const { return hasLimits_; }
  bool IsIndexed() const { return indexed_; }
  bool IsInShortSet() const { return inShortSet_; }
  bool HasTag(int tag) const;
  void AddTag(int tag);
  const std::vector<int>& GetTags() const { return tags_; }
  const std::string& GetReplyText() const { return replyText_; }
  std::uint8_t GetReplyLines() const { return replyLines_; }
  int GetTimeout() const { return timeout_; }
  int GetDelay() const { return delay_; }

  int GetInt() const;
  double GetDouble() const;
  CSortedList* GetList() const;
  std::string GetText() const;
  void SetInt(int value);
  void SetDouble(double value);  // a value that is not finite is not taken
  // False, with the value as it was, for a text whose number the type cannot
  // hold: not finite, or an integer past 32 bits.
  bool SetFromText(const std::string& text);
  void Step(bool up);

  int GetIndexRange() const;
  int GetFirstIndex() const { return static_cast<int>(firstIndex_); }
  int GetLastIndex() const { return static_cast<int>(lastIndex_); }
  int GetIndexCount() const;
  int GetFirstStoredIndex() const;
  int GetNextIndex(int index) const;
  int GetIntAt(int index) const;
  double GetDoubleAt(int index) const;
  CSortedList* GetListAt(int index) const;
  std::string GetTextAt(int index) const;
  void SetIntAt(int index, int value);
  void SetDoubleAt(int index, double value);
  bool SetFromTextAt(int index, const std::string& text);  // as SetFromText
  std::string GetIndexCaption(int index) const;


private:
  struct RecordFlags;

  bool ReadIndexRange(CByteReader& file, const RecordFlags& flags);
  std::vector<std::string> ReadIndexNames(CByteReader& file, const RecordFlags& flags);
  void ReadNumberPart(CByteReader& file, const RecordFlags& flags);
  void ReadOwnValue(CByteReader& file);
  void ReadRegisterValues(CByteReader& file, const RecordFlags& flags);
  void ReadListPart(CByteReader& file, const RecordFlags& flags);
  void ReadTags(CByteReader& file);
  bool SetIndexedText(const std::string& answer);
  bool SetIntegerText(const std::string& text);

  std::unique_ptr<CRegister> register_;
  std::string caption_;
  std::string name_;
  std::string replyText_;
  std::vector<int> tags_;  // ascending, each id once
  int type_ = kInteger;
  bool hasValue_ = false;
  bool hasLimits_ = false;
  bool indexed_ = false;
  bool inShortSet_ = false;
  int timeout_ = 0;
  int delay_ = 0;
  std::uint8_t replyLines_ = 0;
  std::uint32_t firstIndex_ = 0;
  std::uint32_t lastIndex_ = 0;
  int intValue_ = 0;
  double doubleValue_ = 0.0;
  std::unique_ptr<CSortedList> list_;
  int intStep_ = 0;
  int intMin_ = 0;
  int intMax_ = 0;
  double doubleStep_ = 0.0;
  double doubleMin_ = 0.0;
  double doubleMax_ = 0.0;
};
