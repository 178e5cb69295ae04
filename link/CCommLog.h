#pragma once
#include <string>

// The communication log file: every line is opened, appended and closed,
// so the file is complete whenever the program stops.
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
