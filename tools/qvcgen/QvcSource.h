#pragma once
#include <cstdint>
#include <istream>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The readable source of a command-list file: tag lines, then one block per
// command. Parse errors name the source line.
struct QvcTag {
  std::int32_t id = 0;
  std::int32_t page = 0;
  std::string name;
};

struct QvcChoice {
  std::int32_t key = 0;
  std::string text;
};

struct QvcCommand {
  std::string name;
  std::string caption;
  std::string reply;
  std::int32_t timeout = 200;
  std::int32_t delay = 0;
  std::uint8_t lines = 1;
  enum class Type { Integer, Double, List } type = Type::Integer;
  bool indexed = false;
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  std::optional<std::string> value;     // one value; for a register every index takes it
  std::vector<std::string> values;      // one value per index
  std::optional<std::vector<std::string>> limits;  // step, minimum, maximum
  std::vector<QvcChoice> choices;                   // the parameter's own list
  std::map<std::uint32_t, std::vector<QvcChoice>> indexChoices;  // one list per index
  std::map<std::uint32_t, std::string> indexSelect;
  std::map<std::uint32_t, std::string> indexNames;
  std::vector<std::int32_t> tags;
  bool shortSet = false;
};

struct QvcSource {
  std::vector<QvcTag> tags;
  std::vector<QvcCommand> commands;
};

// Throws std::runtime_error with "line N: ..." on a malformed source.
QvcSource ParseQvcSource(std::istream& in);
