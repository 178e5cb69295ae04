/*
 * Wraps std::filesystem and a few system calls so that callers get a bool or a string. Paths built
 * from a folder and a name go through one join, where an empty folder leaves the name relative to
 * the current directory. PathForWriting builds on FindNoCase, so a file that exists under another
 * letter case is written again instead of gaining a twin. The program folder override is the one
 * piece of state kept between calls.
 */
#include "platform/Files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/AtomicFileWriter.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

std::string programFolderOverride;

bool EqualNoCase(const std::string& a, const std::string& b) {
  // The sizes are compared first because std::equal reads as many characters of b as a has.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return (fs::path(folder) / name).string();
}

}  // namespace

std::string ProgramFolder() {
  if (!programFolderOverride.empty()) return programFolderOverride;
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return CurrentDirectory();
  return exe.parent_path().string();
}

void SetProgramFolder(const std::string& folder) { programFolderOverride = folder; }

std::string CurrentDirectory() {
  std::error_code ec;
  const fs::path cwd = fs::current_path(ec);
  return ec ? std::string() : cwd.string();
}

bool SetCurrentDirectory(const std::string& folder) {
  std::error_code ec;
  fs::current_path(folder, ec);
  return !ec;
}

bool CreateFolder(const std::string& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  // create_directories also returns false for a folder that was there already, so the outcome is
  // read from the disk.
  return fs::is_directory(folder, ec);
}

bool CopyFile(const std::string& from, const std::string& to, bool overwrite) {
  std::error_code ec;
  if (!overwrite && fs::exists(to, ec)) return false;
  return AtomicFileWriter::Copy(from, to, ec);
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

bool PathExists(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0;
}

bool FolderExists(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

std::string FindNoCase(const std::string& folder, const std::string& name) {
  const std::string exact = JoinPath(folder, name);
  std::error_code ec;
  if (fs::exists(exact, ec)) return exact;
  const fs::path dir = folder.empty() ? fs::path(".") : fs::path(folder);
  // One ec serves the opening and the steps: a folder that cannot be listed, or fails midway, ends
  // the search as not found.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    if (EqualNoCase(entry, name)) return JoinPath(folder, entry);
  }
  return std::string();
}

std::string PathForWriting(const std::string& folder, const std::string& name) {
  const std::string found = FindNoCase(folder, name);
  return found.empty() ? JoinPath(folder, name) : found;
}

std::string CommunicationLogPath(bool makeFolder) {
  // A set QV_LOG is returned as it stands, and its folder is not made even when makeFolder is
  // true.
  if (const char* log = std::getenv("QV_LOG"); log && *log) return log;
  fs::path state;
  if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && *xdg) {
    state = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    state = fs::path(home) / ".local" / "state";
  } else {
    state = fs::temp_directory_path();
  }
  const fs::path folder = state / "Velantro32";
  if (makeFolder) CreateFolder(folder.string());
  return (folder / "QV32.log").string();
}

}  // namespace platform
