#include "platform/AtomicFileWriter.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {

namespace {

// A link is followed, so that the file it names is the one replaced.
std::string Target(const std::string& path) {
  std::error_code ec;
  if (!fs::is_symlink(path, ec)) return path;
  const fs::path real = fs::canonical(path, ec);
  return ec ? path : real.string();
}

int CreateBeside(const std::string& target, std::string& temporary) {
  static unsigned serial = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = target + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(++serial);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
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
  target_ = Target(path);
  fd_ = CreateBeside(target_, temporary_);
  if (fd_ < 0) {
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
  bool ok = !fail() && WriteAll(fd_, buffer_.view()) && ::fsync(fd_) == 0;
  ok = ::close(fd_) == 0 && ok;
  fd_ = -1;
  return ok && ::rename(temporary_.c_str(), target_.c_str()) == 0;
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
  AtomicFileWriter file;
  if (!file.Open(path)) return false;
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return file.Commit();
}

}  // namespace platform
