/*
 * Adds the KDV2xx rules to the family driver. A command passes PrepareInEveryMode before it is
 * written and AfterWrite once it is out; its reply then goes through VerifyChecksum. These steps
 * share the family's pending flags, so their order matters.
 */
#include "link/CKdv2xController.h"

#include "link/CControllerBus.h"
#include "link/CRequester.h"
#include "link/LineText.h"
#include "parameters/CCommandListFile.h"
#include "parameters/CParameters.h"

CKdv2xController::CKdv2xController(std::uint8_t address, bool checksumMode, CControllerBus* bus, CRequester* idle,
                                   const std::string& model)
    : CFamilyController(address, checksumMode, bus, idle, model) {
  SetFamily("KDV2xx");
  // The list starts with this address; RunPendingActions passes a later address change on to it.
  SetCommandList(CCommandListFile::Load("KDV2xx", "KDV2x.QVC", address, bus));
}

// Without this, OnEndOfProgram could call a requester that no longer exists.
void CKdv2xController::ForgetMachine(CRequester* machine) {
  if (programRunOwner_ == machine) programRunOwner_ = nullptr;
  CController::ForgetMachine(machine);
}

bool CKdv2xController::ProgramModeAllowed() const {
  // "KDV21P" allows program mode, "KDV21" does not. The empty test comes first because back() on
  // an empty string is undefined.
  const std::string& model = GetModel();
  return !model.empty() && model.back() == 'P';
}

bool CKdv2xController::QueueByteValue(const std::string& name, int value, CRequester* requester) {
  // Only the low byte is sent: 258 becomes 2 and -1 becomes 255.
  const int byte = static_cast<std::uint8_t>(value);
  if (!requester) return SingleCommand(name + "=" + std::to_string(byte));
  return QueueIntCommand(name, byte, requester);
}

bool CKdv2xController::SetMode(int mode, CRequester* requester) { return QueueByteValue("MO", mode, requester); }

bool CKdv2xController::SetAutoStart(int on, CRequester* requester) { return QueueByteValue("EP", on, requester); }

bool CKdv2xController::SetPos(int position, CRequester* requester) {
  // With no requester the move goes behind the position mode guard; a queued one gets no such
  // guard.
  if (!requester) return SingleCommand("SP=" + std::to_string(position), true);
  return QueueIntCommand("SP", position, requester);
}

bool CKdv2xController::SeekZero(CRequester* requester) {
  if (!requester) return SingleCommand("SZ", true);
  return QueueCommand("SZ", requester, "", "");
}

void CKdv2xController::SetAddress(std::uint8_t newAddress) { SingleCommand("ADDR=" + std::to_string(newAddress)); }

void CKdv2xController::PrepareInEveryMode(const ControllerCommand& command) {
  // A GO without an owner stores null and so drops the owner of an earlier run.
  if (command.command == "GO") programRunOwner_ = command.owner;
  if (command.command == "MR" || command.command == "SD") probeArmed_ = true;
}

void CKdv2xController::VerifyChecksum(std::string& line) {
  // Must run before checkAs is worked out, as the probe may set the pending switch. With checksum
  // mode off, a probed reply of "Y59" plus one last character sets it, and this same line is then
  // checked.
  ProbeChecksumForm(line);
  // A pending switch already holds for its own reply.
  const bool checkAs = checksumSwitchPending_ ? !GetChecksumMode() : GetChecksumMode();
  if (checkAs) CheckLineChecksum(line);
}

bool CKdv2xController::OnEndOfProgram(const std::string& line) {
  CRequester* owner = programRunOwner_;
  if (!owner) return false;
  // Cleared before the call, so a GO queued from inside OnPartAnswer keeps its new owner.
  programRunOwner_ = nullptr;
  owner->OnPartAnswer(line);
  return true;
}

void CKdv2xController::AfterWrite(const ControllerCommand& command, const std::string&) {
  // BAUD moves the port right after the write; the settings of a RESET stay pending until its
  // reply or time-out.
  SwitchLineOnWrite(linetext::EqualsNoCase(command.command, "BAUD"));
  if (!rescanRequest_) return;
  if (linetext::EqualsNoCase(command.command, "RESET")) {
    RequestRescan(true, GetAddress() == 0);
  } else {
    RequestRescan(false, true);
  }
}
