/*
 * Turns the transfer requests of a parameter set into operations on a controller bus. The Start
 * methods create an operation, start it and keep no pointer to it, while CreateGetParameters
 * leaves the start to its caller. Nothing is remembered between calls.
 */
#include "machines/CParameterTransfers.h"

#include "link/CControllerBus.h"
#include "machines/CMachineGetParameter.h"
#include "machines/CMachineGetParameters.h"
#include "machines/CMachineList.h"
#include "machines/CMachineSendParameter.h"
#include "machines/CMachineSingleCommand.h"
#include "parameters/CParameters.h"

bool CParameterTransfers::SendCommand(CControllerBus* bus, std::uint8_t address, const std::string& line,
                                      CMachine* requester) {
  // A null bus gives the same false as a command the bus refuses, so the requester must not wait
  // for an answer in either case.
  return bus && bus->SendCommand(address, line, requester);
}

void CParameterTransfers::StartSingleCommand(CControllerBus* bus, std::uint8_t address, const std::string& line) {
  auto* single = new CMachineSingleCommand(bus, address);
  single->SetCommand(line);
  single->Start();
}

void CParameterTransfers::StartSendParameter(CParameters& set, CParameter* parameter, CParmAnswer* answer) {
  (new CMachineSendParameter(parameter, answer, &set))->Start();
}

void CParameterTransfers::StartSendParameterAt(CParameters& set, CParameter* parameter, int index,
                                               CParmAnswer* answer) {
  (new CMachineSendParameter(parameter, index, answer, &set))->Start();
}

CMachineGetParameters* CParameterTransfers::CreateGetParameters(CParameters& set, int page, CParmAnswer* answer,
                                                                bool skipProgramCheck) {
  // Bus and address are taken from the set at this moment, before the operation is started.
  return new CMachineGetParameters(set.GetBus(), set.GetAddress(), answer, page, &set, skipProgramCheck);
}

void CParameterTransfers::StartGetParameterAt(CParameters& set, CParameter* parameter, int index) {
  (new CMachineGetParameter(set.GetBus(), set.GetAddress(), nullptr, parameter, &set, index))->Start();
}

void CParameterTransfers::ParametersDeleted(CParameters& set) {
  CControllerBus* bus = set.GetBus();
  // The list pointer is dereferenced only after Stands has accepted it, so the order of the tests
  // matters. Without a bus or a standing list nobody is told.
  if (bus && CMachineList::Stands(bus->GetMachineList())) bus->GetMachineList()->NotifyParametersDeleted(&set);
}
