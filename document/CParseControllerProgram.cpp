/*
 * Rebuilds a controller listing as editor text in two passes run by the constructor. LabelJumps
 * copies the listing into result_, swaps jump numbers for label names through AddJump and notes
 * names and target lines in labels_. Layout then splits result_ into lines, indents them and
 * empties labels_ to place the labels, so it must run second.
 */
#include "document/CParseControllerProgram.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string Trim(const std::string& text) {
  const char* space = " \t\r\n\v\f";
  const std::size_t first = text.find_first_not_of(space);
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

}  // namespace

CParseControllerProgram::CParseControllerProgram(std::string listing) {
  LabelJumps(listing);
  Layout();
}

void CParseControllerProgram::AddJump(int target, bool subroutine) {
  char jump[32];
  // Target 7 is stored as ":Label007", colon included, the very text Layout prints as the label's
  // line; the jump reads "J:Label007" or "JS:Label007".
  std::snprintf(jump, sizeof jump, "J:Label%03i", target);
  std::string text = jump;
  labels_.Add(text.substr(1), target);
  if (subroutine) text.insert(1, "S");
  result_ += text + "\r\n";
}

void CParseControllerProgram::LabelJumps(const std::string& listing) {
  enum class State { Text, AfterJ, Number };
  State state = State::Text;
  char j = 'J', s = 'S';
  bool subroutine = false;
  bool anyDigit = false;
  long number = 0;
  for (std::size_t i = 0; i < listing.size(); ++i) {
    const char c = listing[i];
    switch (state) {
      case State::Text:
        if (c == 'J' || c == 'j') {
          j = c;
          state = State::AfterJ;
        } else {
          result_ += c;
        }
        break;
      case State::AfterJ:
        number = 0;
        anyDigit = false;
        if (IsDigit(c)) {
          subroutine = false;
          state = State::Number;
          --i;  // read again as the number's first digit
        } else if (c == 'S' || c == 's') {
          s = c;
          subroutine = true;
          state = State::Number;
        } else {
          result_ += j;
          result_ += c;
          state = State::Text;
        }
        break;
      case State::Number:
        if (IsDigit(c)) {
          anyDigit = true;
          // Growth stops at nine digits, at most 999,999,999, so the cast to int below cannot
          // overflow.
          if (number < 100000000) number = number * 10 + (c - '0');
          break;
        }
        // The character after the number is dropped, as AddJump writes its own CR LF.
        if (anyDigit) {
          AddJump(static_cast<int>(number), subroutine);
        } else {
          result_ += j;
          result_ += s;
          result_ += c;
        }
        state = State::Text;
        break;
    }
  }
}

void CParseControllerProgram::Layout() {
  std::string work;
  for (const char c : result_) {
    if (c == '\n') continue;
    work += c;
    if (c == '\r') work += '\n';
  }
  result_.clear();
  // A line is the text up to a carriage return; what follows the last one is not a line.
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t cr = work.find('\r'); cr != std::string::npos; cr = work.find('\r', from)) {
    lines.push_back(work.substr(from, cr - from));
    from = cr + 1;
  }
  std::size_t next = 0;
  auto writeLinesBefore = [&](std::size_t end) {
    for (; next < lines.size() && next < end; ++next) result_ += "\t" + Trim(lines[next]) + "\r\n";
  };
  // Lines once written are not revisited, so labels must come out by rising line. With lines A,
  // J2, B, label 2 goes in after the jump and before B.
  while (const auto label = labels_.PopFront()) {
    // Without the clamp a negative line would become a huge index and put the label after all
    // lines.
    writeLinesBefore(static_cast<std::size_t>(std::max(label->line, 0)));
    result_ += label->name + "\r\n";
  }
  writeLinesBefore(lines.size());
}
