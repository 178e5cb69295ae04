#pragma once
#include "tuning/operations/ICurrentFilterWindows.h"

class QWidget;

// The current-filter optimisation's window over the main window, and the
// current-loop library's tuning call.
class CCurrentFilterWindows : public ICurrentFilterWindows {
public:
  explicit CCurrentFilterWindows(QWidget* mainWindow) : mainWindow_(mainWindow) {}

  std::unique_ptr<ICurrentFilterProgress> CreateProgressWindow() override;
  std::uint16_t RunITune(std::int32_t intDiv) override;

private:
  QWidget* mainWindow_;
};
