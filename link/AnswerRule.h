#pragma once
#include <optional>
#include <string>
#include <utility>

#include "link/AnswerReading.h"
#include "link/CommandExpectations.h"
#include "link/ControllerCommand.h"

// Whose answer a received line is: the outstanding command's, or output
// that answers nothing and goes to the idle operation. A line of neither
// letters nor digits answers only where any line does.
class AnswerRule {
public:
  enum class Kind {
    kAnyLine,          // whatever comes answers
    kAnyReadableLine,  // any line QV can read: a program line's prompt, whatever it names
    kNoName,           // any line QV can read that names no command
    kNotAnotherName,   // a line naming another command does not
    kOwnNameOnly,      // only a line carrying the command's name does
  };

  // The rule for a command as it goes out, from what the command is, how
  // its requester reads answers and the controller's family. Every rule
  // is in the one table of AnswerRule.cpp.
  static AnswerRule For(const ControllerCommand& command, const CommandExpectations& expect,
                        AnswerReading reading, const std::string& family);
  // No command outstanding: every line is nobody's in particular.
  static AnswerRule AnyLine() { return AnswerRule(Kind::kAnyLine, std::nullopt); }
  // "AP=5", "3TDIR=1": the line names a command, whichever.
  static bool NamesCommand(const std::string& line);
  // Text, but neither a letter nor a digit: nothing an answer is made of.
  static bool IsUnreadable(const std::string& line);

  bool IsAnswer(const std::string& line) const;

  // A command's name as its answers give it: letters, then an index.
  struct Name {
    std::string letters;  // upper case
    std::string number;   // without leading zeros; empty when none
  };

private:
  AnswerRule(Kind kind, std::optional<Name> own) : kind_(kind), own_(std::move(own)) {}

  Kind kind_;
  std::optional<Name> own_;  // of the command and index; none when they name nothing
};
