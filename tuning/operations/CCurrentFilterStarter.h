/*
 * Binds the auto-tune's current-filter step to the windows it needs, so the caller passes only the
 * run's own values.
 */
#pragma once
#include "tuning/operations/ICurrentFilterStarter.h"

class ICurrentFilterWindows;

// Runs the auto-tune's current-filter step as a CMachineOptimizeCurrentFilter.
class CCurrentFilterStarter : public ICurrentFilterStarter {
public:
  explicit CCurrentFilterStarter(ICurrentFilterWindows& windows) : windows_(windows) {}
  void StartOptimization(CControllerBus* bus, std::uint8_t address, int bandwidthIndex, std::uint8_t pwm5kHz,
                         CParameters* parameters, CMachine& parent) override;

private:
  // Not owned; it must outlive this starter.
  ICurrentFilterWindows& windows_;
};
