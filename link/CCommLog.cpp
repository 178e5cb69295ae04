#include "link/CCommLog.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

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
// and flush. Even a look at the path and the watch cost more than the one write a
// line needs, so the lines of one millisecond share one look.
struct HeldFile {
  std::string path;
  platform::AppendFile file;
  platform::FileWatch watch;
  std::optional<std::uint64_t> lookedAt;

  void Close() {
    watch.Stop();
    file.Close();
    path.clear();
    lookedAt.reset();
  }
  // A device (/dev/null) is held as a file is.
  bool StillThere(const std::string& wanted) {
    return file.IsOpen() && path == wanted && (!watch.Changed() || platform::PathExists(wanted));
  }
  bool OpenFor(const std::string& wanted) {
    if (StillThere(wanted)) return true;
    Close();
    // The folder may have gone with the file.
    platform::CommunicationLogPath(true);
    if (!Writable(wanted)) return false;
    if (!file.Open(wanted)) {
      Close();
      return false;
    }
    path = wanted;
    watch.Watch(wanted);
    return true;
  }
  bool ReadyAt(std::uint64_t tick) {
    if (file.IsOpen() && lookedAt == tick) return true;
    if (!OpenFor(platform::CommunicationLogPath(false))) return false;
    lookedAt = tick;
    return true;
  }
};

HeldFile& Held() {
  static HeldFile held;
  return held;
}

}  // namespace

std::string CCommLog::Path() { return platform::CommunicationLogPath(); }

bool CCommLog::Restart() {
  Held().Close();
  if (!Writable(Path())) return false;
  std::ofstream file(Path(), std::ios::binary | std::ios::trunc);
  return static_cast<bool>(file);
}

void CCommLog::Append(const std::string& text) {
  HeldFile& held = Held();
  if (!held.ReadyAt(platform::Clock().TickMs())) return;
  // A failed write is tried on a fresh open at the next line.
  if (!held.file.Append(text)) held.Close();
}

// Nearly every line written gets a stamp: by hand, not through a printf a line.
std::string CCommLog::TimeStamp() {
  const platform::LocalTime t = platform::Clock().Now();
  const auto inRange = [](int value, int below) { return value >= 0 && value < below; };
  if (!inRange(t.hour, 100) || !inRange(t.minute, 100) || !inRange(t.second, 100) || !inRange(t.millisecond, 1000)) {
    char text[64];
    std::snprintf(text, sizeof text, "%02i:%02i:%02i.%03i ", t.hour, t.minute, t.second, t.millisecond);
    return text;
  }
  std::string text = "00:00:00.000 ";
  const auto put = [&text](std::size_t at, int value, int digits) {
    for (std::size_t i = at + static_cast<std::size_t>(digits); i-- > at; value /= 10) text[i] = static_cast<char>('0' + value % 10);
  };
  put(0, t.hour, 2);
  put(3, t.minute, 2);
  put(6, t.second, 2);
  put(9, t.millisecond, 3);
  return text;
}

std::string CCommLog::Escape(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 8);
  std::size_t from = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    const char letter = c == '\r' ? 'r' : c == '\n' ? 'n' : c == '\t' ? 't' : '\0';
    if (letter == '\0') continue;
    out.append(text, from, at - from);
    out += '\\';
    out += letter;
    from = at + 1;
  }
  out.append(text, from, std::string::npos);
  return out;
}
