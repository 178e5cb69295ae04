#pragma once

// The "Please wait while profiling..." window: three bars, preparing
// (0..17, one step per command), profiling and receiving (percent).
class IProfileProgress {
public:
  virtual ~IProfileProgress() = default;
  virtual void ResetBars() = 0;
  virtual void StepPreparing() = 0;
  virtual void SetProfiling(int percent) = 0;
  virtual void SetReceiving(int percent) = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual void SetBusy(bool appStarting) = 0;
  virtual void ClearBusy(bool appStarting) = 0;
};
