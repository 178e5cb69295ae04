#pragma once
#include <cstdint>
#include <memory>

// "Optimizing Current Filter": a time bar that runs while the controller
// tests (0..115, one step each 100 ms) and a step bar for the sends.
class ICurrentFilterProgress {
public:
  virtual ~ICurrentFilterProgress() = default;
  virtual void SetStepRange(int maximum) = 0;
  virtual void StartTimeBar() = 0;
  virtual void StopTimeBar() = 0;
  virtual void StepBar() = 0;
  virtual void Show() = 0;
};

// What the current-filter optimisation needs around it: its progress
// window (over the main window) and the library's tuning call.
class ICurrentFilterWindows {
public:
  virtual ~ICurrentFilterWindows() = default;
  virtual std::unique_ptr<ICurrentFilterProgress> CreateProgressWindow() = 0;
  // The library's ITune: the TuneFlags word.
  virtual std::uint16_t RunITune(std::int32_t intDiv) = 0;
};

// The windows the program installed for the optimisations its pages start; null for none.
ICurrentFilterWindows* InstalledCurrentFilterWindows();
void InstallCurrentFilterWindows(ICurrentFilterWindows* windows);

// The KDV20 Basic page when it started the optimisation itself.
class ICurrentFilterPage {
public:
  virtual ~ICurrentFilterPage() = default;
  virtual void OnOptimizeCurrentFilterDone() = 0;
};
