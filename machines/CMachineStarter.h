#pragma once
#include "link/COperationStarter.h"

// The operations the drivers start for commands nobody waits for.
class CMachineStarter : public COperationStarter {
public:
  void StartSingleCommand(CControllerBus* bus, std::uint8_t address, const std::string& text) override;
  void StartInPositionMode(CControllerBus* bus, std::uint8_t address, const std::string& text) override;
};
