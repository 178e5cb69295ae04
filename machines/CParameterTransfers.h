/*
 * Lets parameter sets reach the bus operations through an interface, without including the
 * operations themselves. The class adds no fields of its own, so one installed object can serve
 * several sets.
 */
#pragma once
#include "parameters/IParameterTransfers.h"

// The operations behind a parameter set's transfers. The program makes one
// and installs it with SetParameterTransfers.
class CParameterTransfers : public IParameterTransfers {
public:
  // False for a null bus as well as for a refused command.
  bool SendCommand(CControllerBus* bus, std::uint8_t address, const std::string& line, CMachine* requester) override;
  void StartSingleCommand(CControllerBus* bus, std::uint8_t address, const std::string& line) override;
  void StartSendParameter(CParameters& set, CParameter* parameter, CParmAnswer* answer) override;
  void StartSendParameterAt(CParameters& set, CParameter* parameter, int index, CParmAnswer* answer) override;
  // Gives an operation that is not yet running; the caller has to start it.
  CMachineGetParameters* CreateGetParameters(CParameters& set, int page, CParmAnswer* answer,
                                             bool skipProgramCheck) override;
  void StartGetParameterAt(CParameters& set, CParameter* parameter, int index) override;
  void ParametersDeleted(CParameters& set) override;
};
