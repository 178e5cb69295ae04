#pragma once
#include <cstdint>
#include <string>

class CControllerBus;

// Starts the small operations a driver needs for commands that nobody
// waits for; the operation layer provides it, so the drivers stay below it.
class COperationStarter {
public:
  virtual ~COperationStarter() = default;
  // A single command with its detection guard; failures are reported to the user.
  virtual void StartSingleCommand(CControllerBus* bus, std::uint8_t address, const std::string& text) = 0;
  // The same, behind the guard that puts the controller in position mode first.
  virtual void StartInPositionMode(CControllerBus* bus, std::uint8_t address, const std::string& text) = 0;
};
