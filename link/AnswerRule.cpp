#include "link/AnswerRule.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>

#include "link/LineText.h"

namespace {

using CommandName = AnswerRule::Name;

// "TDIR", "PPAR22", "tune4"; none for anything else.
std::optional<CommandName> SplitName(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && std::isalpha(static_cast<unsigned char>(text[at]))) ++at;
  const std::size_t letters = at;
  while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
  if (letters == 0 || at != text.size()) return std::nullopt;
  std::string_view number = text.substr(letters);
  if (number.size() > 1) number.remove_prefix(std::min(number.find_first_not_of('0'), number.size() - 1));
  return CommandName{linetext::Upper(std::string(text.substr(0, letters))), std::string(number)};
}

// "R32=0", "5TDIR=1": the name before the "=", past an address.
std::optional<CommandName> NameOfAnswer(std::string_view line) {
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  std::size_t from = 0;
  while (from < equals && std::isdigit(static_cast<unsigned char>(line[from]))) ++from;
  return SplitName(line.substr(from, equals - from));
}

enum class Family { kKdv2x, kTQx3x, kOther };

Family FamilyOf(const std::string& family) {
  if (family == "KDV2xx") return Family::kKdv2x;
  if (family == "TQN3x" || family == "TQW35x") return Family::kTQx3x;
  return Family::kOther;
}

// What the command is, as far as its answer goes.
enum class Shape {
  kAny,
  kProgramLine,  // sent in program mode
  kOpenEnded,    // its answer is awaited by a text, over several lines or as a block
  kUnnamed,      // no name an answer could carry (an empty line, "IF ...")
  kRead,         // no value
  kListedRead,   // a read of a value, or an element, that the command list holds
};

// What the rows look at, taken from the command once.
struct Facts {
  AnswerReading reader;
  Family family;
  std::string text;  // command, index and "=value" as written, without address
  bool programLine;
  bool openEnded;
  bool unnamed;
  bool read;
  bool listedRead;
};

bool Fits(Shape shape, const Facts& f) {
  switch (shape) {
    case Shape::kAny: return true;
    case Shape::kProgramLine: return f.programLine;
    case Shape::kOpenEnded: return f.openEnded;
    case Shape::kUnnamed: return f.unnamed;
    case Shape::kRead: return f.read;
    case Shape::kListedRead: return f.listedRead;
  }
  return false;
}

using Kind = AnswerRule::Kind;

struct Row {
  std::optional<AnswerReading> reader;  // none: any
  std::optional<Family> family;         // none: any
  const char* command;                  // as written without address; nullptr: any
  Shape shape;
  Kind rule;

  bool Matches(const Facts& f) const {
    return (!reader || *reader == f.reader) && (!family || *family == f.family) && (!command || f.text == command) &&
           Fits(shape, f);
  }
};

constexpr std::nullopt_t kAny = std::nullopt;

// The first row that matches decides.
const Row kRules[] = {
    // The terminal and the poll list show what came back, whatever it names.
    {AnswerReading::kAsGiven, kAny, nullptr, Shape::kAny, Kind::kAnyLine},
    // A program line is answered by the prompt.
    {kAny, kAny, nullptr, Shape::kProgramLine, Kind::kAnyReadableLine},
    // An answer awaited by a text, over several lines or as a block may name anything.
    {kAny, kAny, nullptr, Shape::kOpenEnded, Kind::kAnyLine},
    // An empty line asks for the controller's state, which no named line gives.
    {kAny, kAny, "", Shape::kUnnamed, Kind::kNoName},
    {kAny, kAny, nullptr, Shape::kUnnamed, Kind::kAnyReadableLine},
    // The upload ends in its checksum line, with or without a block before it.
    {kAny, Family::kTQx3x, "MR1=4", Shape::kAny, Kind::kAnyReadableLine},
    // The actual position is no value of the list, yet always comes back as "AP=...".
    {kAny, Family::kKdv2x, "AP", Shape::kRead, Kind::kOwnNameOnly},
    // The family names the values its list holds: a bare line is left-over output.
    {AnswerReading::kByName, kAny, nullptr, Shape::kListedRead, Kind::kOwnNameOnly},
    // A reader of the whole line takes a bare one; a line naming another command is another's.
    {kAny, kAny, nullptr, Shape::kAny, Kind::kNotAnotherName},
};

}  // namespace

AnswerRule AnswerRule::For(const ControllerCommand& command, const CommandExpectations& expect,
                           AnswerReading reading, const std::string& family) {
  const std::string name = command.command + command.index;
  std::optional<CommandName> own = SplitName(name);
  const Facts facts{reading,
                    FamilyOf(family),
                    command.value.empty() ? name : name + "=" + command.value,
                    expect.programLine,
                    !expect.awaitedText.empty() || expect.replyLines > 1 || expect.binaryCount != 0,
                    !own.has_value(),
                    command.value.empty(),
                    command.value.empty() && expect.readsListedValue};
  for (const Row& row : kRules)
    if (row.Matches(facts)) return AnswerRule(row.rule, std::move(own));
  return AnswerRule(Kind::kNotAnotherName, std::move(own));
}

bool AnswerRule::NamesCommand(const std::string& line) { return NameOfAnswer(line).has_value(); }

bool AnswerRule::IsUnreadable(const std::string& line) {
  // The letters that control codes stand for lie above ASCII.
  const auto isText = [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x80 || std::isalnum(byte) != 0;
  };
  const auto isEnd = [](char c) { return c == '\r' || c == '\n'; };
  return !std::all_of(line.begin(), line.end(), isEnd) && std::none_of(line.begin(), line.end(), isText);
}

bool AnswerRule::IsAnswer(const std::string& line) const {
  if (kind_ == Kind::kAnyLine) return true;
  if (IsUnreadable(line)) return false;
  if (kind_ == Kind::kAnyReadableLine) return true;
  if (kind_ == Kind::kNoName) return !NameOfAnswer(line).has_value();
  if (!own_) return true;
  const std::optional<CommandName> named = NameOfAnswer(line);
  // An emptied error line or a partial binary read still counts for the command.
  if (!named) return kind_ != Kind::kOwnNameOnly || line.empty() || line == "\r";
  // A whole register array answers index by index.
  const bool sameIndex = own_->number.empty() || own_->number == named->number;
  return named->letters == own_->letters && sameIndex;
}
