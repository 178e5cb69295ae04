#include "platform/FileWatch.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <filesystem>

namespace platform {

namespace {

// The kernel signals every event a watch queues, so asking a watch whose count stands still
// costs no read: asking comes with nearly every log write, and a read cost about as much.
std::atomic<unsigned> eventsSignalled{0};
static_assert(std::atomic<unsigned>::is_always_lock_free);

void OnEventSignal(int) { eventsSignalled.fetch_add(1, std::memory_order_relaxed); }

// A signal that somebody else handles is left to them; their watches are read at every asking.
bool EventSignalHandled() {
  static const bool handled = [] {
    struct sigaction before {};
    if (::sigaction(SIGIO, nullptr, &before) != 0) return false;
    if ((before.sa_flags & SA_SIGINFO) != 0 || (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN))
      return false;
    struct sigaction ours {};
    ours.sa_handler = OnEventSignal;
    ours.sa_flags = SA_RESTART;
    ::sigemptyset(&ours.sa_mask);
    return ::sigaction(SIGIO, &ours, nullptr) == 0;
  }();
  return handled;
}

bool SignalEvents(int fd) {
  if (!EventSignalHandled() || ::fcntl(fd, F_SETOWN, ::getpid()) != 0) return false;
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_ASYNC) == 0;
}

}  // namespace

FileWatch::~FileWatch() { Stop(); }

bool FileWatch::Watch(const std::string& path) {
  Stop();
  fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0) return false;
  // Signalled before anything is watched, so that no event goes unsignalled.
  signalled_ = SignalEvents(fd_);
  seen_ = eventsSignalled.load(std::memory_order_acquire);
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
  if (signalled_) {
    const unsigned signalled = eventsSignalled.load(std::memory_order_acquire);
    if (signalled == seen_) return false;
    seen_ = signalled;
  }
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
