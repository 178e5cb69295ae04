#include "link/CCommLog.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/AppendFile.h"
#include "platform/FileWatch.h"
#include "platform/Files.h"
#include "platform/IClock.h"

namespace {

// Opening a named pipe for writing waits for a reader, which would hold QV up; a folder
// cannot be written either.
bool Writable(const std::string& path) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  return !std::filesystem::is_fifo(status) && !std::filesystem::is_socket(status) &&
         !std::filesystem::is_directory(status);
}

// Opening and closing the file for every line cost more than the line itself
// when a controller talks unasked at the wire's rate, and so did a stream's buffer
// and flush. The path, which only the environment names, is looked up again only
// when the file has to be opened, and the watch says without a system call whether
// the file is still the one at the path.
struct HeldFile {
  std::string path;
  platform::AppendFile file;
  platform::FileWatch watch;
  bool holding = false;
  std::string lines;

  // Lines held when the program ends are written, as they would have been at its next wait.
  ~HeldFile() { Flush(); }

  void Close() {
    watch.Stop();
    file.Close();
    path.clear();
  }
  // A device (/dev/null) is held as a file is. A file made anew where the log was, as a log
  // is rotated, is the log from then on.
  bool StillThere() { return file.IsOpen() && (!watch.Changed() || file.IsAt(path)); }
  bool Open() {
    Close();
    // The folder may have gone with the file.
    const std::string wanted = platform::CommunicationLogPath(true);
    if (!Writable(wanted)) return false;
    if (!file.Open(wanted)) {
      Close();
      return false;
    }
    path = wanted;
    watch.Watch(wanted);
    return true;
  }
  void Write(const std::string& text) {
    if (!StillThere() && !Open()) return;
    // A failed write is tried on a fresh open at the next line.
    if (!file.Append(text)) Close();
  }
  void Flush() {
    if (lines.empty()) return;
    Write(lines);
    lines.clear();
  }
};

HeldFile& Held() {
  static HeldFile held;
  return held;
}

}  // namespace

std::string CCommLog::Path() { return platform::CommunicationLogPath(); }

bool CCommLog::Restart() {
  // Lines held from before would have been emptied away with the rest.
  Held().lines.clear();
  Held().Close();
  if (!Writable(Path())) return false;
  std::ofstream file(Path(), std::ios::binary | std::ios::trunc);
  return static_cast<bool>(file);
}

void CCommLog::Append(const std::string& text) {
  HeldFile& held = Held();
  if (!held.holding) {
    held.Write(text);
    return;
  }
  held.lines += text;
  // A program that goes long without waiting, or a binary block's rows, keep no more than this.
  constexpr std::size_t kMostHeld = 64 * 1024;
  if (held.lines.size() >= kMostHeld) held.Flush();
}

void CCommLog::HoldLines(bool hold) {
  HeldFile& held = Held();
  held.Flush();
  held.holding = hold;
}

void CCommLog::Flush() { Held().Flush(); }

std::string CCommLog::TimeStamp() {
  std::string text;
  AppendTimeStamp(text);
  return text;
}

// Nearly every line written gets a stamp: by hand, not through a printf a line.
void CCommLog::AppendTimeStamp(std::string& into) {
  const platform::LocalTime t = platform::Clock().Now();
  const auto inRange = [](int value, int below) { return value >= 0 && value < below; };
  if (!inRange(t.hour, 100) || !inRange(t.minute, 100) || !inRange(t.second, 100) || !inRange(t.millisecond, 1000)) {
    char text[64];
    std::snprintf(text, sizeof text, "%02i:%02i:%02i.%03i ", t.hour, t.minute, t.second, t.millisecond);
    into += text;
    return;
  }
  const std::size_t from = into.size();
  into += "00:00:00.000 ";
  const auto put = [&into, from](std::size_t at, int value, int digits) {
    for (std::size_t i = from + at + static_cast<std::size_t>(digits); i-- > from + at; value /= 10)
      into[i] = static_cast<char>('0' + value % 10);
  };
  put(0, t.hour, 2);
  put(3, t.minute, 2);
  put(6, t.second, 2);
  put(9, t.millisecond, 3);
}

std::string CCommLog::Escape(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 8);
  AppendEscaped(out, text);
  return out;
}

void CCommLog::AppendEscaped(std::string& into, std::string_view text) {
  std::size_t from = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    // Tab, LF and CR lie below every printable byte.
    if (static_cast<unsigned char>(c) > '\r') continue;
    const char letter = c == '\r' ? 'r' : c == '\n' ? 'n' : c == '\t' ? 't' : '\0';
    if (letter == '\0') continue;
    into.append(text, from, at - from);
    into += '\\';
    into += letter;
    from = at + 1;
  }
  into.append(text, from, std::string_view::npos);
}
