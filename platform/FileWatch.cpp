#include "platform/FileWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

FileWatch::~FileWatch() { Stop(); }

bool FileWatch::Watch(const std::string& path) {
  Stop();
  fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0) return false;
  if (::inotify_add_watch(fd_, path.c_str(), IN_ATTRIB | IN_MOVE_SELF | IN_DELETE_SELF) >= 0) return true;
  Stop();
  return false;
}

void FileWatch::Stop() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
}

bool FileWatch::Changed() {
  if (fd_ < 0) return true;
  alignas(inotify_event) char events[4096];
  bool changed = false;
  for (;;) {
    const ssize_t got = ::read(fd_, events, sizeof events);
    if (got > 0) {
      changed = true;
      continue;
    }
    // Nothing more to read; a watch that failed says nothing any more, so every asking is a change.
    if (got < 0 && errno != EAGAIN) {
      Stop();
      return true;
    }
    return changed;
  }
}

}  // namespace platform
