#pragma once
#include <string>
#include <string_view>

// The communication log file. It stays open between lines, and every line
// is written through at once, so the file is complete whenever the program
// stops; a file that went away is taken up at the first line of the next
// millisecond. Its path is looked up when the log restarts and when its file
// went away.
class CCommLog {
public:
  static std::string Path();
  // Empties the file; false when it cannot be created.
  static bool Restart();
  // Appends text as it stands; lost silently when the file cannot be opened.
  static void Append(const std::string& text);
  // "%02i:%02i:%02i.%03i " of the local time.
  static std::string TimeStamp();
  static void AppendTimeStamp(std::string& into);
  // CR, LF and tab written as the two characters \r, \n and \t.
  static std::string Escape(const std::string& text);
  static void AppendEscaped(std::string& into, std::string_view text);
};
