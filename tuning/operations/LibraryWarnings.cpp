/*
 * Reduces the library's warnings file to the lines that explain a failed run. Forget belongs
 * before the run and Reason or WithReason after it, since the text itself is not checked for which
 * run wrote it.
 */
#include "tuning/operations/LibraryWarnings.h"

#include <filesystem>
#include <sstream>
#include <system_error>
#include <vector>

#include "platform/Files.h"
#include "platform/RegularFileReader.h"

namespace library_warnings {

namespace {

constexpr const char* kFile = "WARNERR.TXT";
constexpr const char* kNothing = "No Errors or Warnings.";

std::vector<std::string> Lines(const std::string& path) {
  std::vector<std::string> lines;
  platform::RegularFileReader file;
  // A file that cannot be read gives no lines, so Reason ends up empty just as for a missing file.
  if (file.Read(path) != platform::RegularFileReader::Result::kRead) return lines;
  std::istringstream in(file.TakeBytes());
  std::string line;
  while (std::getline(in, line)) {
    // getline cuts at the line feed alone; a carriage return left behind would keep a line from
    // counting as empty or matching kNothing.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

void Forget(const std::string& folder) {
  const std::string path = platform::FindNoCase(folder, kFile);
  if (path.empty()) return;
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing.
  std::filesystem::remove(path, ignored);
}

std::string Reason(const std::string& folder) {
  const std::string path = platform::FindNoCase(folder, kFile);
  if (path.empty()) return {};
  const std::vector<std::string> lines = Lines(path);
  // The heading ends with the run's time.
  std::size_t first = 0;
  // Only the first "TIME: " line ends the heading. Without one, first stays 0 and the whole file
  // is filtered.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("TIME: ", 0) == 0) {
      first = i + 1;
      break;
    }
  }
  std::string reason;
  for (std::size_t i = first; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.empty() || line == kNothing || line.rfind("****", 0) == 0) continue;
    if (!reason.empty()) reason += "\r\n";
    reason += line;
  }
  return reason;
}

std::string WithReason(const std::string& text, const std::string& folder) {
  const std::string reason = Reason(folder);
  if (reason.empty()) return text;
  return text + "\r\n\r\n" + kFile + ":\r\n" + reason;
}

}  // namespace library_warnings
