#pragma once
#include <cstdint>
#include <string>

class CControllerBus;
class CMachine;
class CMachineGetParameters;
class CParameter;
class CParameters;
class CParmAnswer;

// What a parameter set needs of the bus and the operations above it. The
// machines layer installs its implementation; until then every transfer
// fails and nothing is sent.
class IParameterTransfers {
public:
  virtual ~IParameterTransfers() = default;

  // CControllerBus::SendCommand on behalf of a running operation.
  virtual bool SendCommand(CControllerBus* bus, std::uint8_t address, const std::string& line,
                           CMachine* requester) = 0;
  // A CMachineSingleCommand with that line, started.
  virtual void StartSingleCommand(CControllerBus* bus, std::uint8_t address, const std::string& line) = 0;
  // A CMachineSendParameter for the whole parameter or for one index, started.
  virtual void StartSendParameter(CParameters& set, CParameter* parameter, CParmAnswer* answer) = 0;
  virtual void StartSendParameterAt(CParameters& set, CParameter* parameter, int index, CParmAnswer* answer) = 0;
  // A CMachineGetParameters for one page, not started.
  virtual CMachineGetParameters* CreateGetParameters(CParameters& set, int page, CParmAnswer* answer,
                                                     bool skipProgramCheck) = 0;
  // A CMachineGetParameter without answer object, reading one index, started.
  virtual void StartGetParameterAt(CParameters& set, CParameter* parameter, int index) = 0;
  // The set is about to go: every running operation on it stops.
  virtual void ParametersDeleted(CParameters& set) = 0;
};

// The installed transfers; null while none is installed.
IParameterTransfers* ParameterTransfers();
void SetParameterTransfers(IParameterTransfers* transfers);
