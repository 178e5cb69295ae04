#pragma once
#include <optional>
#include <string>
#include <vector>

#include "tests/sim/SimCommand.h"

namespace sim {

// A controller's commands and parameter values, read from the readable source of a
// family's command list: names, index ranges, defaults and limits.
class SimParameterStore {
public:
  // Throws std::runtime_error when the file cannot be read.
  explicit SimParameterStore(const std::string& path);

  // The shipped source of a list: "KDV2x" or "TQx3x".
  static std::string ShippedList(const std::string& list);

  bool Knows(const std::string& name) const;
  bool InRange(const std::string& name, int index) const;

  // The reply to a read or write of a listed name: "PR=1000" or "CHECKSUM1=0", a line per
  // element for a bare register ("XA0=10000", ...), "OK" for a write or a bare plain
  // command, or an error line for an unknown name, an index out of range or a value
  // outside the limits.
  std::vector<std::string> Answer(const SimCommand& command);

  // For tests: the stored text, and a value set past the limits.
  std::string Value(const std::string& name, std::optional<int> index = std::nullopt) const;
  void Set(const std::string& name, std::optional<int> index, const std::string& value);
  void RestoreDefaults();

private:
  enum class Type { kInt, kDouble, kList };
  struct Limits {
    double min;
    double max;
  };
  struct Entry {
    std::string name;
    Type type = Type::kInt;
    bool indexed = false;
    int first = 0;
    int last = 0;
    bool holdsValue = false;  // a parameter, not a plain command
    std::optional<Limits> limits;
    std::vector<std::string> defaults;
    std::vector<std::string> values;
  };

  static void ReadField(Entry& entry, const std::string& field, const std::vector<std::string>& words);
  static void Finish(Entry& entry);
  const Entry* Find(const std::string& name) const;
  Entry* Find(const std::string& name);
  static bool InRange(const Entry& entry, int index);
  static std::size_t Slot(const Entry& entry, std::optional<int> index);
  static std::optional<std::string> Checked(const Entry& entry, const std::string& text);
  static std::string ElementLine(const Entry& entry, int index);
  std::vector<std::string> Read(const Entry& entry, std::optional<int> index) const;

  std::vector<Entry> entries_;
};

}  // namespace sim
