#pragma once
#include "tuning/operations/IProfileWindows.h"

// The real profile windows for the main frame's "&Profile...".
class CProfileWindowMaker : public IProfileWindows {
public:
  std::unique_ptr<IScanWindow> CreateScanWindow() override;
  std::unique_ptr<IProfileProgress> CreateProgressWindow(IScanWindow& parent) override;
  int AskFollowingError(int limit) override;
  // The frame keeps its own mark.
  void ProfileEnded() override {}
};
