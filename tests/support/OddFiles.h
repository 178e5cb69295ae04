#pragma once
// Names that look like files a user opens but are none, or none QV may
// read: one table that every reader of a user's file runs through.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <memory>
#include <ostream>
#include <string>
#include <vector>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <fcntl.h>
#include <unistd.h>

#include "tests/support/WriteCases.h"

namespace testing_support {

struct OddFile {
  const char* legend;
  // Makes the entry at path; what is named must not be read.
  std::function<void(const fs::path& path)> make;
  const char* reason;     // in the message that refuses it
  bool otherUser;         // opened as a user other than root, who may read anything
};

inline void PrintTo(const OddFile& c, std::ostream* out) { *out << c.legend; }

// A socket stays while its descriptor is open; the test's process keeps it.
inline void MakeSocket(const fs::path& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.string().size(), sizeof address.sun_path);
  path.string().copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
}

inline const std::vector<OddFile>& OddFiles() {
  static const std::vector<OddFile> cases = {
      {"folder", [](const fs::path& p) { fs::create_directory(p); }, "It is a folder, not a file.", false},
      {"named_pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0666), 0); },
       "It is a named pipe, not a file.", false},
      {"link_to_a_device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
       "It is a device, not a file.", false},
      {"socket", [](const fs::path& p) { MakeSocket(p); }, "It is a socket, not a file.", false},
      {"unreadable_file", [](const fs::path& p) { Put(p, "MA 1\r\n", fs::perms::none); }, "Permission denied.",
       true},
  };
  return cases;
}

// Those a file dialog returns: it goes into a folder rather than choose it.
inline std::vector<OddFile> OddFilesADialogChooses() {
  std::vector<OddFile> files;
  for (const OddFile& odd : OddFiles())
    if (std::string(odd.legend) != "folder") files.push_back(odd);
  return files;
}

// A folder that every user may enter, for one case's odd file; gone with it.
class OddFileFolder {
public:
  explicit OddFileFolder(const std::string& legend)
      : folder_(fs::temp_directory_path() / ("qv_odd_" + std::to_string(::getpid()) + "_" + legend)) {
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    fs::permissions(folder_, fs::perms::all);
  }
  ~OddFileFolder() { fs::remove_all(folder_); }
  OddFileFolder(const OddFileFolder&) = delete;
  OddFileFolder& operator=(const OddFileFolder&) = delete;
  fs::path operator/(const std::string& name) const { return folder_ / name; }

private:
  fs::path folder_;
};

// Runs work as the case asks.
inline void AsCaseUser(const OddFile& c, const std::function<void()>& work) {
  if (c.otherUser) {
    AsOtherUser(work);
  } else {
    work();
  }
}

// Frees a reader that blocked opening a named pipe, so that a test of a
// reader that waits fails instead of hanging. Only a named pipe can hold a
// reader in its open, so it watches nothing else: opening any other file
// succeeds whether or not a reader waits. A reader that refuses a pipe holds
// it for a moment at most, so the first look comes late enough that a
// loaded machine does not reach it; a reader stuck in its open waits forever.
class PipeWatchdog {
public:
  explicit PipeWatchdog(fs::path pipe) : pipe_(std::move(pipe)) {
    struct stat entry {};
    if (::stat(pipe_.c_str(), &entry) == 0 && S_ISFIFO(entry.st_mode)) thread_ = std::thread([this] { Watch(); });
  }
  ~PipeWatchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    woken_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  PipeWatchdog(const PipeWatchdog&) = delete;
  PipeWatchdog& operator=(const PipeWatchdog&) = delete;
  bool HadToUnblock() const { return unblocked_; }

private:
  void Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!done_) {
      if (woken_.wait_for(lock, std::chrono::seconds(20), [this] { return done_; })) return;
      // Succeeds only while a reader holds the pipe open, or waits in its open.
      const int fd = ::open(pipe_.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) {
        unblocked_ = true;
        ::close(fd);
        ADD_FAILURE() << "a reader waited 20 s opening the named pipe " << pipe_ << "; the watchdog freed it";
      }
    }
  }

  fs::path pipe_;
  std::mutex mutex_;
  std::condition_variable woken_;
  bool done_ = false;
  std::atomic<bool> unblocked_{false};
  std::thread thread_;
};

}  // namespace testing_support
