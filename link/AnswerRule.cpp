#include "link/AnswerRule.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "link/LineText.h"

namespace {

// A command's name as its answers give it: letters, then an index.
struct CommandName {
  std::string letters;  // upper case
  std::string number;   // without leading zeros; empty when none
};

// "TDIR", "PPAR22", "tune4"; none for anything else.
std::optional<CommandName> SplitName(const std::string& text) {
  std::size_t at = 0;
  while (at < text.size() && std::isalpha(static_cast<unsigned char>(text[at]))) ++at;
  const std::size_t letters = at;
  while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
  if (letters == 0 || at != text.size()) return std::nullopt;
  std::string number = text.substr(letters);
  if (number.size() > 1) number.erase(0, std::min(number.find_first_not_of('0'), number.size() - 1));
  return CommandName{linetext::Upper(text.substr(0, letters)), number};
}

// "R32=0", "5TDIR=1": the name before the "=", past an address.
std::optional<CommandName> NameOfAnswer(const std::string& line) {
  const std::size_t equals = line.find('=');
  if (equals == std::string::npos) return std::nullopt;
  std::size_t from = 0;
  while (from < equals && std::isdigit(static_cast<unsigned char>(line[from]))) ++from;
  return SplitName(line.substr(from, equals - from));
}

}  // namespace

bool AnswerRule::IsCommandName(const std::string& text) { return SplitName(text).has_value(); }

bool AnswerRule::IsAnswer(const std::string& line) const {
  const std::optional<CommandName> own = SplitName(name_);
  if (!own) return true;
  const std::optional<CommandName> named = NameOfAnswer(line);
  // An emptied error line or a partial binary read still counts for the command.
  if (!named) return !nameRequired_ || line.empty() || line == "\r";
  // A whole register array answers index by index.
  const bool sameIndex = own->number.empty() || own->number == named->number;
  return named->letters == own->letters && sameIndex;
}
