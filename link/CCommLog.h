#pragma once
#include <string>

// The communication log file. It stays open between lines, and every line
// is written through at once, so the file is complete whenever the program
// stops; a file that went away, or a path that changed, is taken up at the
// first line of the next millisecond.
class CCommLog {
public:
  static std::string Path();
  // Empties the file; false when it cannot be created.
  static bool Restart();
  // Appends text as it stands; lost silently when the file cannot be opened.
  static void Append(const std::string& text);
  // "%02i:%02i:%02i.%03i " of the local time.
  static std::string TimeStamp();
  // CR, LF and tab written as the two characters \r, \n and \t.
  static std::string Escape(const std::string& text);
};
