#pragma once
#include <string>

// The terminal control that shows what the online operation hears; the
// terminal windows implement it.
class ITerminal {
public:
  virtual ~ITerminal() = default;
  // newLine: text is a complete answer, after which a new line begins.
  virtual void AppendText(const std::string& text, bool newLine) = 0;
};
