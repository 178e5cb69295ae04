#pragma once
#include <string>

namespace platform {

// The one way QV changes the process's current folder: the tuning
// libraries find their project through it, so a change must never outlive
// the call it was made for. The folder that was current comes back when
// the guard goes, on every exit.
class CurrentFolderGuard {
public:
  // Makes folder current; Entered() says whether that worked.
  explicit CurrentFolderGuard(const std::string& folder);
  ~CurrentFolderGuard();
  CurrentFolderGuard(const CurrentFolderGuard&) = delete;
  CurrentFolderGuard& operator=(const CurrentFolderGuard&) = delete;

  bool Entered() const { return entered_; }

private:
  std::string previous_;
  bool entered_ = false;
};

}  // namespace platform
