/*
 * Translates editor text into a controller program in four passes, each reading the former result
 * from work_ and building a new result_. SplitCommands drops comments and puts labels on lines of
 * their own, TrimLines makes line ends and margins uniform, CollectLabels takes the labels out,
 * and ResolveJumps turns their names into line numbers. The first pass fills lineMap_ and the
 * third thins it, so a change to the lines these two add or drop needs the same change in the map.
 */
#include "document/CParseProgram.h"

#include "platform/IQuestions.h"

namespace {

constexpr const char* kCrLf = "\r\n";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trim(const std::string& text) {
  const char* space = " \t\r\n\v\f";
  const std::size_t first = text.find_first_not_of(space);
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// Pieces between separators, the last one even when empty.
std::vector<std::string> Split(const std::string& text, const std::string& separator) {
  std::vector<std::string> pieces;
  std::size_t from = 0;
  for (std::size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, from)) {
    pieces.push_back(text.substr(from, at - from));
    from = at + separator.size();
  }
  pieces.push_back(text.substr(from));
  return pieces;
}

std::string WithoutFinalCrLf(std::string text) {
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, kCrLf) == 0) text.resize(text.size() - 2);
  return text;
}

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

CParseProgram::CParseProgram(std::string editorText) : work_(std::move(editorText)) {
  SplitCommands();
  TrimLines();
  if (!CollectLabels() || result_.empty()) {
    result_.clear();
    lineMap_.reset();
    return;
  }
  ResolveJumps();
}

// The caller advances the editor line itself, as one editor line can give several controller
// lines.
void CParseProgram::EndLine(int& controllerLine, int editorLine) { lineMap_->Add(editorLine, controllerLine++); }

void CParseProgram::SplitCommands() {
  enum class State { Between, Label, Command, String, Comment };
  State state = State::Between;
  int editorLine = 0;
  int controllerLine = 0;
  std::string out;
  for (std::size_t i = 0; i < work_.size(); ++i) {
    const char c = work_[i];
    const bool slashes = c == '/' && i + 1 < work_.size() && work_[i + 1] == '/';
    if (c == '\n') {
      // Every state ends the line here; an open string is closed first.
      if (state == State::String) out += '"';
      out += c;
      EndLine(controllerLine, editorLine++);
      state = State::Between;
      continue;
    }
    switch (state) {
      case State::Between:
        if (IsBlank(c)) {
          out += c;
        } else if (c == '"') {
          out += c;
          state = State::String;
        } else if (slashes || c == ';') {
          state = State::Comment;
        } else if (c == ':') {
          out += kCrLf;
          EndLine(controllerLine, editorLine);
          out += c;
          state = State::Label;
        } else {
          out += c;
          state = State::Command;
        }
        break;
      case State::Label:
        if (IsBlank(c) || slashes || c == ';') {
          out += kCrLf;
          EndLine(controllerLine, editorLine);
          state = IsBlank(c) ? State::Between : State::Comment;
        } else {
          out += c;
        }
        break;
      case State::Command:
        if (slashes || c == ';') {
          state = State::Comment;
        } else {
          out += c;
          if (IsBlank(c)) state = State::Between;
          if (c == '"') state = State::String;
        }
        break;
      case State::String:
        // Semicolons, slashes and colons between quotes are copied as text.
        out += c;
        if (c == '"') state = State::Between;
        break;
      case State::Comment:
        break;
    }
  }
  // The last editor line has no line feed to end it.
  EndLine(controllerLine, editorLine);
  result_ = out;
}

void CParseProgram::TrimLines() {
  work_ = result_;
  result_.clear();
  std::vector<std::string> pieces = Split(work_, "\n");
  if (pieces.size() > 1 && pieces.back().empty()) pieces.pop_back();
  for (const std::string& piece : pieces) {
    std::string line;
    // A carriage return can sit inside the line, since SplitCommands closes an open string just
    // before the line feed and so after the CR. Trim alone would leave it there.
    for (const char c : piece)
      if (c != '\r' && c != '\n') line += c;
    result_ += Trim(line) + kCrLf;
  }
}

bool CParseProgram::CollectLabels() {
  work_ = result_;
  result_.clear();
  std::vector<std::string> lines = Split(work_, kCrLf);
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  int counter = 0;
  for (const std::string& line : lines) {
    if (line.empty()) {
      // counter stays put, so the next command takes the number of the dropped line.
      lineMap_->RemoveAndRenumber(counter);
      continue;
    }
    if (line[0] == ':') {
      lineMap_->RemoveAndRenumber(counter);
      // The name keeps its colon, as ResolveJumps looks it up that way; its target is the number
      // of the next command, counted from 0.
      if (!labels_.Add(line, counter)) {
        platform::ShowMessage("Label: \"" + line + "\" defined twice.");
        result_.clear();
        lineMap_->RemoveAll();
        return false;
      }
      continue;
    }
    result_ += line + kCrLf;
    ++counter;
  }
  // Split yields an empty last piece after a final CR LF, which ResolveJumps would write as an
  // extra line.
  result_ = WithoutFinalCrLf(result_);
  return true;
}

void CParseProgram::ResolveJumps() {
  work_ = result_;
  result_.clear();
  for (const std::string& line : Split(work_, kCrLf)) {
    // More than two characters makes line[1] valid; a jump that already has a number has no colon
    // and passes unchanged.
    const bool jump = line.size() > 2 && Upper(line[0]) == 'J' && line.find(':') != std::string::npos;
    if (!jump) {
      result_ += line + kCrLf;
      continue;
    }
    const bool subroutine = Upper(line[1]) == 'S';
    // "JS:Loop" gives ":Loop"; if that label stands before the third command, the line becomes
    // "JS2".
    const std::string label = line.substr(subroutine ? 2 : 1);
    const int target = labels_.Find(label);
    if (target < 0) {
      platform::ShowMessage("Label not defined: " + label);
      result_.clear();
      return;
    }
    result_ += (subroutine ? "JS" : "J") + std::to_string(target) + kCrLf;
  }
}
