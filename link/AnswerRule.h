#pragma once
#include <string>
#include <utility>

// Whose answer a received line is: the outstanding command's, or output
// that answers nothing and goes to the idle operation. A line naming
// another command never answers the command; where the family names its
// answer to a read, a line naming nothing does not answer that read either.
class AnswerRule {
public:
  // Any line answers: the terminal's and the poll list's way, and answers
  // awaited by a text, over several lines or as a block.
  static AnswerRule AnyLine() { return AnswerRule("", false); }
  // A line naming another command is not the answer to name.
  static AnswerRule NotAnotherName(const std::string& name) { return AnswerRule(name, false); }
  // Only a line carrying name answers.
  static AnswerRule OwnNameOnly(const std::string& name) { return AnswerRule(name, true); }

  // Letters and an index, as the controllers name their answers.
  static bool IsCommandName(const std::string& text);

  bool IsAnswer(const std::string& line) const;

private:
  AnswerRule(std::string name, bool nameRequired) : name_(std::move(name)), nameRequired_(nameRequired) {}

  std::string name_;  // command and index; empty: every line answers
  bool nameRequired_;
};
