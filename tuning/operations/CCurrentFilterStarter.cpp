/*
 * Creates the optimisation on the heap and starts it at once; no pointer is kept, and the parent
 * receives its reports.
 */
#include "tuning/operations/CCurrentFilterStarter.h"

#include "tuning/operations/CMachineOptimizeCurrentFilter.h"

void CCurrentFilterStarter::StartOptimization(CControllerBus* bus, std::uint8_t address, int bandwidthIndex,
                                              std::uint8_t pwm5kHz, CParameters* parameters, CMachine& parent) {
  (new CMachineOptimizeCurrentFilter(bus, address, bandwidthIndex, pwm5kHz, parameters, &parent, windows_))->Start();
}
