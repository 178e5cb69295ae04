#pragma once
#include <string>
#include <string_view>

// The communication log file. It stays open between lines. Every line is written
// through at once, or, while lines are held, at the next Flush, so the file is
// complete whenever the program waits or ends. A file that went away is taken up
// at the next write. Its path is looked up when the log restarts and when its
// file went away.
class CCommLog {
public:
  static std::string Path();
  // Empties the file; false when it cannot be created.
  static bool Restart();
  // Appends text as it stands; lost silently when the file cannot be opened.
  static void Append(const std::string& text);
  // A write a line cost more than the line itself: a program that knows when it is
  // about to wait holds the lines it makes and flushes them then, in one write.
  // Holding ends with a flush.
  static void HoldLines(bool hold);
  static void Flush();
  // "%02i:%02i:%02i.%03i " of the local time.
  static std::string TimeStamp();
  static void AppendTimeStamp(std::string& into);
  // CR, LF and tab written as the two characters \r, \n and \t.
  static std::string Escape(const std::string& text);
  static void AppendEscaped(std::string& into, std::string_view text);
};
