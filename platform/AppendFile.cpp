/*
 * Appends text through a raw file descriptor, where -1 means closed. Open drops any file held
 * before, and the destructor closes the last one. Append and IsAt answer false while nothing is
 * open.
 */
#include "platform/AppendFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

AppendFile::~AppendFile() { Close(); }

bool AppendFile::Open(const std::string& path) {
  Close();
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0666);
  return fd_ >= 0;
}

void AppendFile::Close() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
}

bool AppendFile::Append(const std::string& text) {
  if (fd_ < 0) return false;
  const char* from = text.data();
  // write may take only part of the text, so the loop goes on with the rest; an interrupted call
  // is repeated.
  for (std::size_t left = text.size(); left > 0;) {
    const ssize_t n = ::write(fd_, from, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    from += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

bool AppendFile::IsAt(const std::string& path) const {
  struct stat held {}, named {};
  if (fd_ < 0 || ::fstat(fd_, &held) != 0 || ::stat(path.c_str(), &named) != 0) return false;
  // Device and inode together identify a file, so a new file under the old name compares unequal.
  return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace platform
