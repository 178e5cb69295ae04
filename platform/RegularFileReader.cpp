/*
 * Reads a file into memory through one routine, ReadUpTo, which Read, ReadHead and Check call with
 * different limits. The kind of file is checked by name before the open and again on the open
 * descriptor, then blocks are appended until the end or the limit. The outcome is kept in result_,
 * with error_ or kind_ beside it, and Reason turns these into a sentence. They describe the last
 * call only, since a new one replaces them.
 */
#include "platform/RegularFileReader.h"

#include <cctype>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr std::size_t kBlock = 65536;

const char* KindOf(unsigned mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "no regular file";
}

// Closes the descriptor on each way out of ReadUpTo; a copy would close it twice, so copying is
// off.
class Descriptor {
public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return fd_; }

private:
  int fd_;
};

}  // namespace

RegularFileReader::Result RegularFileReader::Read(const std::string& path, std::uintmax_t largest) {
  return ReadUpTo(path, largest, true);
}

RegularFileReader::Result RegularFileReader::ReadHead(const std::string& path, std::size_t count) {
  return ReadUpTo(path, count, false);
}

RegularFileReader::Result RegularFileReader::Check(const std::string& path) { return ReadUpTo(path, 0, false); }

RegularFileReader::Result RegularFileReader::ReadUpTo(const std::string& path, std::uintmax_t largest,
                                                      bool refuseLarger) {
  bytes_.clear();
  error_.clear();
  kind_ = "";
  struct stat status {};
  // Looked at before it is opened: opening a device may act on it.
  if (::stat(path.c_str(), &status) != 0) return Fail(Result::kCannotOpen, errno);
  if (!S_ISREG(status.st_mode)) return NotAFile(status.st_mode);
  // O_NONBLOCK matters when the name has turned into a pipe since the stat: the open returns at
  // once and the check after fstat refuses it.
  const Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.Get() < 0) return Fail(Result::kCannotOpen, errno);
  // The name may lead elsewhere by now.
  if (::fstat(fd.Get(), &status) != 0) return Fail(Result::kCannotRead, errno);
  if (!S_ISREG(status.st_mode)) return NotAFile(status.st_mode);
  if (refuseLarger && static_cast<std::uintmax_t>(status.st_size) > largest) return result_ = Result::kTooLarge;
  char block[kBlock];
  for (;;) {
    std::size_t want = kBlock;
    // For ReadHead with count 100000, a full first read of 65536 bytes leaves 34464 for the next
    // to want; Check passes 0 and leaves before any read.
    if (!refuseLarger) {
      if (bytes_.size() >= largest) break;
      if (largest - bytes_.size() < want) want = static_cast<std::size_t>(largest - bytes_.size());
    }
    const ssize_t n = ::read(fd.Get(), block, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(Result::kCannotRead, errno);
    if (n == 0) break;
    bytes_.append(block, static_cast<std::size_t>(n));
    // A file that grows while it is read.
    if (refuseLarger && bytes_.size() > largest) {
      bytes_.clear();
      return result_ = Result::kTooLarge;
    }
  }
  return result_ = Result::kRead;
}

RegularFileReader::Result RegularFileReader::Fail(Result result, int error) {
  // Bytes read before the error are dropped, so a failed read does not pass for a short file.
  bytes_.clear();
  error_ = std::error_code(error, std::generic_category());
  return result_ = result;
}

RegularFileReader::Result RegularFileReader::NotAFile(unsigned mode) {
  kind_ = KindOf(mode);
  return result_ = Result::kNotAFile;
}

std::string RegularFileReader::Reason() const {
  switch (result_) {
    case Result::kRead: return std::string();
    case Result::kNotAFile: return std::string("It is ") + kind_ + ", not a file.";
    case Result::kTooLarge: return "It is too large.";
    case Result::kCannotOpen:
    case Result::kCannotRead: break;
  }
  std::string text = error_.message();
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text + ".";
}

}  // namespace platform
