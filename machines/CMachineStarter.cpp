/*
 * Wraps each text in a self-deleting CMachineSingleCommand, which is either started at once or
 * handed over unstarted to a position-mode check that is started in its place.
 */
#include "machines/CMachineStarter.h"

#include "machines/CMachineCheckPositionMode.h"
#include "machines/CMachineSingleCommand.h"

void CMachineStarter::StartSingleCommand(CControllerBus* bus, std::uint8_t address, const std::string& text) {
  auto* single = new CMachineSingleCommand(bus, address);
  single->SetCommand(text);
  single->Start();
}

void CMachineStarter::StartInPositionMode(CControllerBus* bus, std::uint8_t address, const std::string& text) {
  auto* single = new CMachineSingleCommand(bus, address);
  single->SetCommand(text);
  (new CMachineCheckPositionMode(bus, address, single))->Start();
}
