#include "link/CCommLog.h"

#include <cstdio>
#include <fstream>

#include "platform/FileWatch.h"
#include "platform/Files.h"
#include "platform/IClock.h"

namespace {

// Opening and closing the file for every line cost more than the line itself
// when a controller talks unasked at the wire's rate.
// So did looking its path up: it is looked up only once the file was removed or renamed.
struct HeldFile {
  std::string path;
  std::ofstream file;
  platform::FileWatch watch;

  void Close() {
    watch.Stop();
    file.close();
    file.clear();
    path.clear();
  }
  // A device (/dev/null) is held as a file is.
  bool StillThere(const std::string& wanted) {
    return file.is_open() && path == wanted && (!watch.Changed() || platform::PathExists(wanted));
  }
  bool OpenFor(const std::string& wanted) {
    if (StillThere(wanted)) return true;
    Close();
    // The folder may have gone with the file.
    platform::CommunicationLogPath(true);
    file.open(wanted, std::ios::binary | std::ios::app);
    if (!file) {
      Close();
      return false;
    }
    path = wanted;
    watch.Watch(wanted);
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
  std::ofstream file(Path(), std::ios::binary | std::ios::trunc);
  return static_cast<bool>(file);
}

void CCommLog::Append(const std::string& text) {
  HeldFile& held = Held();
  if (!held.OpenFor(platform::CommunicationLogPath(false))) return;
  held.file.write(text.data(), static_cast<std::streamsize>(text.size()));
  held.file.flush();
  // A failed write is tried on a fresh open at the next line.
  if (!held.file) held.Close();
}

std::string CCommLog::TimeStamp() {
  const platform::LocalTime t = platform::Clock().Now();
  char text[32];
  std::snprintf(text, sizeof text, "%02i:%02i:%02i.%03i ", t.hour, t.minute, t.second, t.millisecond);
  return text;
}

std::string CCommLog::Escape(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (const char c : text) {
    switch (c) {
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  return out;
}
