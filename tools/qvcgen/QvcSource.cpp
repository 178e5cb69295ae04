/*
 * Reads the line-based command-list text into a QvcSource in one pass. Parser takes the first word
 * of a line as its key and hands the rest to the tag, command or field handler; a command line
 * appends an entry, and the field lines after it change the last entry. Rules that span several
 * fields wait until the stream has ended, since fields may come in any order. The first error
 * throws, so no partial result is returned.
 */
#include "tools/qvcgen/QvcSource.h"

#include <set>
#include <sstream>
#include <stdexcept>

namespace {

// The carriage return counts as blank, so sources with CRLF line ends read the same as those with
// LF.
std::string Trim(const std::string& text) {
  std::size_t begin = text.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return "";
  std::size_t end = text.find_last_not_of(" \t\r");
  return text.substr(begin, end - begin + 1);
}

// Splits off the first word; the rest, trimmed, stays in text.
std::string TakeWord(std::string& text) {
  text = Trim(text);
  std::size_t space = text.find_first_of(" \t");
  // With no blank left, space is npos, so substr takes the whole text and the rest becomes empty.
  // "3 Slow ramp" gives "3" and leaves "Slow ramp".
  std::string word = text.substr(0, space);
  text = space == std::string::npos ? "" : Trim(text.substr(space));
  return word;
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

class Parser {
public:
  explicit Parser(std::istream& in) : in_(in) {}

  QvcSource Parse() {
    for (std::string raw; std::getline(in_, raw);) {
      ++line_;
      std::string text = Trim(raw);
      if (text.empty() || text[0] == '#') continue;
      std::string key = TakeWord(text);
      if (key == "tag") ParseTag(text);
      else if (key == "command") StartCommand(text);
      else if (source_.commands.empty()) Fail("\"" + key + "\" outside a command");
      else ParseField(key, text);
    }
    for (const QvcCommand& c : source_.commands) Check(c);
    return std::move(source_);
  }

private:
  [[noreturn]] void Fail(const std::string& what) const {
    throw std::runtime_error("line " + std::to_string(line_) + ": " + what);
  }

  long long Integer(const std::string& word) const {
    try {
      std::size_t used = 0;
      // Base 0 lets the prefix choose: 0x10 is 16 and 010 is 8. The used count rejects trailing
      // characters as in "12ms". Fail throws a runtime_error, which the logic_error handler meant
      // for stoll does not catch.
      long long value = std::stoll(word, &used, 0);
      if (used != word.size()) Fail("not a number: " + word);
      return value;
    } catch (const std::logic_error&) {
      Fail("not a number: " + word);
    }
  }

  std::uint32_t Index(const std::string& word) const {
    long long value = Integer(word);
    // This bound stays well below the 32-bit unsigned maximum, so the writer's loops that run
    // while i <= last can end without the counter wrapping to 0.
    if (value < 0 || value > 0x7FFFFFFF) Fail("index out of range: " + word);
    return static_cast<std::uint32_t>(value);
  }

  void ParseTag(std::string text) {
    QvcTag tag;
    // The two numbers must be taken first, id before page; what remains, inner blanks included, is
    // the name.
    tag.id = static_cast<std::int32_t>(Integer(TakeWord(text)));
    tag.page = static_cast<std::int32_t>(Integer(TakeWord(text)));
    tag.name = text;
    source_.tags.push_back(tag);
  }

  void StartCommand(const std::string& text) {
    if (text.empty() || text.find_first_of(" \t") != std::string::npos) Fail("a command needs one name");
    if (!names_.insert(text).second) Fail("command " + text + " given twice");
    QvcCommand& c = source_.commands.emplace_back();
    c.name = text;
    // The caption starts as the name and stands unless a caption field replaces it.
    c.caption = text;
  }

  // "choice <key> <text>" or "choice@<index> <key> <text>" and the like.
  std::optional<std::uint32_t> AtIndex(std::string& key) const {
    std::size_t at = key.find('@');
    if (at == std::string::npos) return std::nullopt;
    std::uint32_t index = Index(key.substr(at + 1));
    key.erase(at);
    return index;
  }

  // Single fields such as caption or value keep the last line given, while values, choice and tags
  // lines add to what is there.
  void ParseField(std::string key, std::string text) {
    QvcCommand& c = source_.commands.back();
    // Runs before the comparisons because it cuts the suffix off key, which must match the plain
    // field name: choice@0x10 becomes "choice" with index 16.
    std::optional<std::uint32_t> at = AtIndex(key);
    if (key == "caption") c.caption = text;
    else if (key == "reply") c.reply = text;
    else if (key == "timeout") c.timeout = static_cast<std::int32_t>(Integer(text));
    else if (key == "delay") c.delay = static_cast<std::int32_t>(Integer(text));
    else if (key == "lines") c.lines = static_cast<std::uint8_t>(Integer(text));
    else if (key == "type") ParseType(c, text);
    else if (key == "index") ParseIndex(c, text);
    else if (key == "value") c.value = text;
    else if (key == "values") Append(c.values, Words(text));
    else if (key == "limits") ParseLimits(c, text);
    else if (key == "choice") ParseChoice(at ? c.indexChoices[*at] : c.choices, text);
    else if (key == "select" && at) c.indexSelect[*at] = text;
    else if (key == "name" && at) c.indexNames[*at] = text;
    else if (key == "tags") ParseTags(c, text);
    else if (key == "short") c.shortSet = true;
    else Fail("unknown field \"" + key + "\"");
  }

  static void Append(std::vector<std::string>& to, const std::vector<std::string>& more) {
    to.insert(to.end(), more.begin(), more.end());
  }

  void ParseType(QvcCommand& c, const std::string& text) {
    if (text == "int") c.type = QvcCommand::Type::Integer;
    else if (text == "double") c.type = QvcCommand::Type::Double;
    else if (text == "list") c.type = QvcCommand::Type::List;
    else Fail("unknown type \"" + text + "\"");
  }

  void ParseIndex(QvcCommand& c, const std::string& text) {
    std::vector<std::string> w = Words(text);
    if (w.size() != 2) Fail("index needs first and last");
    c.indexed = true;
    c.first = Index(w[0]);
    c.last = Index(w[1]);
    if (c.last < c.first) Fail("last index below first");
  }

  void ParseLimits(QvcCommand& c, const std::string& text) {
    std::vector<std::string> w = Words(text);
    if (w.size() != 3) Fail("limits need step, minimum and maximum");
    // Kept as words because the type line may still follow; the writer converts them to integers
    // or doubles.
    c.limits = w;
  }

  void ParseChoice(std::vector<QvcChoice>& list, std::string text) {
    QvcChoice choice;
    choice.key = static_cast<std::int32_t>(Integer(TakeWord(text)));
    choice.text = text;
    list.push_back(choice);
  }

  void ParseTags(QvcCommand& c, const std::string& text) {
    for (const std::string& w : Words(text)) c.tags.push_back(static_cast<std::int32_t>(Integer(w)));
  }

  void Check(const QvcCommand& c) const {
    // line_ stands at the end of the input by now, so these errors name the command instead of a
    // line.
    auto fail = [&c](const std::string& what) { throw std::runtime_error("command " + c.name + ": " + what); };
    if (c.name.size() > 255 || c.caption.size() > 255 || c.reply.size() > 255) fail("text longer than 255");
    // Both ends count: first 0 and last 3 make 4 indexes.
    std::uint64_t range = static_cast<std::uint64_t>(c.last) - c.first + 1;
    if (!c.values.empty() && (!c.indexed || c.values.size() != range)) fail("values must give one per index");
    if (!c.values.empty() && c.value) fail("value and values together");
    bool perIndex = !c.indexChoices.empty() || !c.indexSelect.empty();
    if (perIndex && (!c.indexed || c.type != QvcCommand::Type::List)) fail("per-index choices need an indexed list");
    if (c.type == QvcCommand::Type::List && (c.limits || !c.values.empty())) fail("a list has no limits or values");
    for (const auto& [index, name] : c.indexNames) {
      if (!c.indexed || index < c.first || index > c.last) fail("name outside the index range");
    }
    // The indexed flag is not tested again here: with per-index choices present, the perIndex
    // check has already demanded it.
    for (const auto& [index, list] : c.indexChoices) {
      if (index < c.first || index > c.last) fail("choice outside the index range");
    }
  }

  std::istream& in_;
  int line_ = 0;
  QvcSource source_;
  std::set<std::string> names_;
};

}  // namespace

QvcSource ParseQvcSource(std::istream& in) { return Parser(in).Parse(); }
