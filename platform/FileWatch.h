#pragma once
#include <string>

namespace platform {

// Says without a look-up of its path whether a file was removed, renamed or had its links or
// attributes changed, or its folder was removed or renamed, since it was last asked: a path
// looked up at every line of a log costs more than writing the line. Where the process leaves
// SIGIO to it, the kernel's signal tells it of events, and asking costs no system call.
class FileWatch {
public:
  FileWatch() = default;
  FileWatch(const FileWatch&) = delete;
  FileWatch& operator=(const FileWatch&) = delete;
  ~FileWatch();

  // Watches the file at path from now on; false when it cannot be watched.
  bool Watch(const std::string& path);
  void Stop();
  // True when the file may have changed so since the watch began or it was last asked, and
  // always while nothing is watched.
  bool Changed();

private:
  int fd_ = -1;
  bool signalled_ = false;
  unsigned seen_ = 0;
};

}  // namespace platform
