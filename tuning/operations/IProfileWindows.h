#pragma once
#include <memory>

#include "tuning/operations/IProfileProgress.h"
#include "tuning/operations/IScanWindow.h"

// Where the profile operation gets its windows, asks for a following-error
// limit and tells the main frame it has ended. The main frame implements
// it; tests record the calls.
class IProfileWindows {
public:
  virtual ~IProfileWindows() = default;
  // Created hidden, without a parent.
  virtual std::unique_ptr<IScanWindow> CreateScanWindow() = 0;
  // Created hidden, over the profile window.
  virtual std::unique_ptr<IProfileProgress> CreateProgressWindow(IScanWindow& parent) = 0;
  // Modal: a value in 1..limit, or 0 for Cancel.
  virtual int AskFollowingError(int limit) = 0;
  // Clears the frame's mark that a profile runs.
  virtual void ProfileEnded() = 0;
};
