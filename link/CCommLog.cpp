#include "link/CCommLog.h"

#include <cstdio>
#include <fstream>

#include "platform/Files.h"
#include "platform/IClock.h"

std::string CCommLog::Path() { return platform::CommunicationLogPath(); }

bool CCommLog::Restart() {
  std::ofstream file(Path(), std::ios::binary | std::ios::trunc);
  return static_cast<bool>(file);
}

void CCommLog::Append(const std::string& text) {
  std::ofstream file(Path(), std::ios::binary | std::ios::app);
  if (file) file.write(text.data(), static_cast<std::streamsize>(text.size()));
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
