/*
 * Loads a command list into entries and answers parsed commands from them the way a controller
 * would. The constructor collects an entry's fields line by line, and a second pass fills in
 * defaults once the whole file is read. Answer looks the name up, checks index and value, then
 * reads or writes the entry's current text. Value and Set reach the same text without the reply
 * rules, and RestoreDefaults copies the defaults back over it.
 */
#include "tests/sim/SimParameterStore.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace sim {

namespace {

// Splits on any whitespace, so indentation and a trailing CR vanish and no word is ever empty; the
// constructor relies on that when it looks at words[0][0].
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// The whole text must be a number: "12x" stops at the x, and "1.5" read as an integer stops at the
// point, so both give nullopt.
std::optional<double> Number(const std::string& text, bool integer) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const double value = integer ? static_cast<double>(std::strtoll(text.c_str(), &end, 10))
                               : std::strtod(text.c_str(), &end);
  if (end == text.c_str() || *end != '\0') return std::nullopt;
  return value;
}

}  // namespace

SimParameterStore::SimParameterStore(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  for (std::string line; std::getline(in, line);) {
    const std::vector<std::string> words = Words(line);
    if (words.empty() || words[0][0] == '#') continue;
    if (words[0] == "command" && words.size() > 1) {
      entries_.emplace_back();
      entries_.back().name = words[1];
    } else if (!entries_.empty() && words[0] != "tag") {
      // Fields belong to the latest command above them; those ahead of the first command are
      // skipped.
      ReadField(entries_.back(), words[0], words);
    }
  }
  // Must wait until all fields are in, since an entry's index range may come after its values and
  // the range decides how many there are.
  for (Entry& entry : entries_) Finish(entry);
}

std::string SimParameterStore::ShippedList(const std::string& list) {
  return std::string(QV_SIM_COMMANDLIST_DIR) + "/" + list + ".txt";
}

// Unknown fields and those with too few words are ignored, but a word that should be a number and
// isn't makes std::stoi or std::stod throw out of the constructor.
void SimParameterStore::ReadField(Entry& entry, const std::string& field, const std::vector<std::string>& words) {
  if (field == "type" && words.size() > 1) {
    entry.type = words[1] == "double" ? Type::kDouble : words[1] == "list" ? Type::kList : Type::kInt;
  } else if (field == "index" && words.size() > 2) {
    entry.indexed = true;
    entry.first = std::stoi(words[1]);
    entry.last = std::stoi(words[2]);
  } else if ((field == "value" || field == "values") && words.size() > 1) {
    entry.holdsValue = true;
    entry.defaults.assign(words.begin() + 1, words.end());
  } else if (field == "limits" && words.size() > 3) {
    // The bounds are the second and third words after the field name; the first is passed over.
    entry.limits = Limits{std::stod(words[2]), std::stod(words[3])};
  } else if (field == "tags") {
    entry.holdsValue = true;
  }
}

void SimParameterStore::Finish(Entry& entry) {
  // One default serves every element; a short "values" list leaves the rest at its last.
  const std::size_t count = entry.indexed ? static_cast<std::size_t>(entry.last - entry.first + 1) : 1;
  // Plain commands get a "0" as well, so an element of one has something to answer, and back()
  // below needs at least one default.
  if (entry.defaults.empty()) entry.defaults.push_back("0");
  entry.defaults.resize(count, entry.defaults.back());
  entry.values = entry.defaults;
}

// The first entry wins if a name is listed twice. The pointer stays good because entries_ does not
// grow after construction.
const SimParameterStore::Entry* SimParameterStore::Find(const std::string& name) const {
  for (const Entry& entry : entries_) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

SimParameterStore::Entry* SimParameterStore::Find(const std::string& name) {
  // Without as_const this would pick the non-const overload and call itself forever.
  return const_cast<Entry*>(std::as_const(*this).Find(name));
}

bool SimParameterStore::Knows(const std::string& name) const { return Find(name) != nullptr; }

bool SimParameterStore::InRange(const std::string& name, int index) const {
  const Entry* entry = Find(name);
  return entry != nullptr && InRange(*entry, index);
}

// An entry without a range has no valid index at all, which is why PR1 is refused.
bool SimParameterStore::InRange(const Entry& entry, int index) {
  return entry.indexed && index >= entry.first && index <= entry.last;
}

// With the range 1 to 9, index 3 lands in slot 2; no index means the first element. It checks no
// bounds, so callers test InRange beforehand.
std::size_t SimParameterStore::Slot(const Entry& entry, std::optional<int> index) {
  return entry.indexed ? static_cast<std::size_t>(index.value_or(entry.first) - entry.first) : 0;
}

std::vector<std::string> SimParameterStore::Answer(const SimCommand& command) {
  Entry* entry = Find(command.name);
  if (entry == nullptr) return {ErrorLine(SimError::kUnknownCommand)};
  if (command.index && !InRange(*entry, *command.index)) return {ErrorLine(SimError::kIndexOutOfRange)};
  if (!command.value) return Read(*entry, command.index);
  // Only a register that holds values needs an index to be written; a plain command with a range
  // may take a value without one.
  if (entry->indexed && entry->holdsValue && !command.index) return {ErrorLine(SimError::kIndexOutOfRange)};
  const std::optional<std::string> value = Checked(*entry, *command.value);
  if (!value) return {ErrorLine(SimError::kValueOutOfRange)};
  // A plain command's value is checked against its limits but not kept.
  if (entry->holdsValue) entry->values[Slot(*entry, command.index)] = *value;
  return {"OK"};
}

std::optional<std::string> SimParameterStore::Checked(const Entry& entry, const std::string& text) {
  const bool integer = entry.type != Type::kDouble;
  const std::optional<double> number = Number(text, integer);
  if (!number) return std::nullopt;
  if (entry.limits && (*number < entry.limits->min || *number > entry.limits->max)) return std::nullopt;
  // Integers are stored in normal form, "+3" as "3", while a double keeps the text it was sent in.
  // Both limits are inclusive.
  return integer ? std::to_string(std::strtoll(text.c_str(), nullptr, 10)) : text;
}

std::string SimParameterStore::ElementLine(const Entry& entry, int index) {
  return entry.name + std::to_string(index) + "=" + entry.values[Slot(entry, index)];
}

std::vector<std::string> SimParameterStore::Read(const Entry& entry, std::optional<int> index) const {
  // An element answers its value, a plain command's too (CHECKSUM1, DATA5); a bare plain
  // command runs.
  if (index) return {ElementLine(entry, *index)};
  if (!entry.holdsValue) return {"OK"};
  if (!entry.indexed) return {entry.name + "=" + entry.values[0]};
  std::vector<std::string> lines;
  for (int i = entry.first; i <= entry.last; ++i) lines.push_back(ElementLine(entry, i));
  return lines;
}

std::string SimParameterStore::Value(const std::string& name, std::optional<int> index) const {
  const Entry* entry = Find(name);
  if (entry == nullptr || (index && !InRange(*entry, *index))) return {};
  return entry->values[Slot(*entry, index)];
}

// The text goes in unchecked, for plain commands too, so a test can decide what CHECKSUM1 answers.
void SimParameterStore::Set(const std::string& name, std::optional<int> index, const std::string& value) {
  Entry* entry = Find(name);
  if (entry == nullptr || (index && !InRange(*entry, *index))) return;
  entry->values[Slot(*entry, index)] = value;
}

void SimParameterStore::RestoreDefaults() {
  for (Entry& entry : entries_) entry.values = entry.defaults;
}

}  // namespace sim
