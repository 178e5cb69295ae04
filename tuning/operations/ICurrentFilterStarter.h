#pragma once
#include <cstdint>

class CControllerBus;
class CMachine;
class CParameters;

// Starts the current-filter optimisation as a child of another operation.
// The child reports success with parent.OnAnswer("", "") and failure with
// parent.Abort().
class ICurrentFilterStarter {
public:
  virtual ~ICurrentFilterStarter() = default;
  // bandwidthIndex: the controller's MAXFREQ; pwm5kHz: element 2 of "CB".
  virtual void StartOptimization(CControllerBus* bus, std::uint8_t address, int bandwidthIndex, std::uint8_t pwm5kHz,
                                 CParameters* parameters, CMachine& parent) = 0;
};
