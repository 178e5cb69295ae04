#include "platform/AtomicFileWriter.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "platform/CanonicalPath.h"
#include "platform/RegularFileReader.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

std::error_code LastError() { return {errno, std::generic_category()}; }

// A copy never waits on a pipe or reads a device.
bool ReadWhole(const std::string& path, std::string& bytes, std::error_code& error) {
  RegularFileReader file;
  if (file.Read(path) != RegularFileReader::Result::kRead) {
    error = file.Error() ? file.Error() : std::make_error_code(std::errc::invalid_argument);
    return false;
  }
  bytes = file.TakeBytes();
  return true;
}

// A short name of its own beside the target: any name the folder takes
// leaves room for it, where the name plus a suffix may not.
int CreateBeside(const std::string& target, std::string& temporary) {
  static std::atomic<unsigned> serial = 0;
  const fs::path folder = fs::path(target).parent_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = ".qv" + std::to_string(::getpid()) + "-" + std::to_string(++serial) + ".tmp";
    temporary = (folder / name).string();
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// The rename would replace a file its owner made read-only; a plain write is
// refused, and so is this one (root may write it, as the file system allows).
bool MayReplace(const std::string& target) {
  return ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0 || errno == ENOENT;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

AtomicFileWriter::AtomicFileWriter() : std::ostream(nullptr) { rdbuf(&buffer_); }

AtomicFileWriter::AtomicFileWriter(const std::string& path) : AtomicFileWriter() { Open(path); }

AtomicFileWriter::~AtomicFileWriter() { Discard(); }

bool AtomicFileWriter::Open(const std::string& path) {
  Discard();
  clear();
  buffer_.str(std::string());
  error_.clear();
  // A link is followed, so that the file it names is the one replaced.
  target_ = CanonicalPath(path);
  if (MayReplace(target_)) fd_ = CreateBeside(target_, temporary_);
  if (fd_ < 0) {
    error_ = LastError();
    setstate(std::ios::badbit);
    return false;
  }
  // The replacement keeps the old file's permissions.
  struct stat old {};
  if (::stat(target_.c_str(), &old) == 0) ::fchmod(fd_, old.st_mode & 07777);
  return true;
}

bool AtomicFileWriter::Commit() {
  if (!IsOpen()) return false;
  const bool written = Finish();
  if (!written) ::unlink(temporary_.c_str());
  temporary_.clear();
  buffer_.str(std::string());
  return written;
}

bool AtomicFileWriter::Finish() {
  if (fail()) error_ = std::make_error_code(std::errc::io_error);
  const bool written = !fail() && WriteAll(fd_, buffer_.view()) && ::fsync(fd_) == 0;
  if (!written && !error_) error_ = LastError();
  const bool closed = ::close(fd_) == 0;
  if (!closed && !error_) error_ = LastError();
  fd_ = -1;
  if (!written || !closed) return false;
  // The file may have been made read-only since the open.
  if (!MayReplace(target_)) return Failed();
  return ::rename(temporary_.c_str(), target_.c_str()) == 0 || Failed();
}

bool AtomicFileWriter::Failed() {
  error_ = LastError();
  return false;
}

void AtomicFileWriter::Discard() {
  if (!IsOpen()) return;
  ::close(fd_);
  fd_ = -1;
  ::unlink(temporary_.c_str());
  temporary_.clear();
  buffer_.str(std::string());
}

bool AtomicFileWriter::Write(const std::string& path, std::string_view bytes) {
  std::error_code ignored;
  return Write(path, bytes, ignored);
}

bool AtomicFileWriter::Write(const std::string& path, std::string_view bytes, std::error_code& error) {
  AtomicFileWriter file;
  const bool written = file.Open(path) &&
                       file.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) && file.Commit();
  error = file.Error();
  return written;
}

bool AtomicFileWriter::Copy(const std::string& from, const std::string& to, std::error_code& error) {
  std::string bytes;
  error.clear();
  return ReadWhole(from, bytes, error) && Write(to, bytes, error);
}

}  // namespace platform
