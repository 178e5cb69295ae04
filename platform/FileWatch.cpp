#include "platform/FileWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace platform {

FileWatch::~FileWatch() { Stop(); }

bool FileWatch::Watch(const std::string& path) {
  Stop();
  fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0) return false;
  if (::inotify_add_watch(fd_, path.c_str(), IN_ATTRIB | IN_MOVE_SELF | IN_DELETE_SELF) < 0) {
    Stop();
    return false;
  }
  // A folder renamed takes the file along without touching it. Where the folder cannot be
  // watched, the file still is.
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  ::inotify_add_watch(fd_, folder.empty() ? "." : folder.c_str(), IN_MOVE_SELF | IN_DELETE_SELF);
  return true;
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
