#include "link/CFamilyController.h"

#include <algorithm>
#include <cstdlib>

#include "link/COperationStarter.h"
#include "link/CControllerBus.h"
#include "link/LineText.h"
#include "parameters/CParameter.h"
#include "parameters/CParameters.h"

namespace {

constexpr std::uint32_t kDefaultTimeoutMs = 200;
constexpr std::uint32_t kProgramModeTimeoutMs = 2000;

// The command list's entry for a command and its index, null when there is
// none. A listed name may end in digits ("TUNE4") that reach here split off
// as the index ("TUNE", "4"), so name and index together are looked up first;
// found so, the index belongs to the name and is cleared. Otherwise the entry
// is the one of the name alone and the index stays as it is.
const CParameter* FindListed(const CParameters& list, const std::string& name, std::string& index) {
  if (!index.empty()) {
    if (const CParameter* p = list.Find(name + index)) {
      index.clear();
      return p;
    }
  }
  return list.Find(name);
}

}  // namespace

CFamilyController::CFamilyController(std::uint8_t address, bool checksumMode, CControllerBus* bus,
                                     CRequester* idle, const std::string& model)
    : CController(address, checksumMode, bus, idle, model) {}

std::optional<CFamilyController::LineSettings> CFamilyController::BaudSettings(const std::string& value) {
  if (value.empty()) return std::nullopt;
  switch (value[0]) {
    case '2': return LineSettings{9600, 7, 1, 1};
    case '3': return LineSettings{19200, 7, 1, 1};
    case '4': return LineSettings{38400, 7, 1, 1};
    case '6': return LineSettings{9600, 8, 0, 1};
    case '7': return LineSettings{19200, 8, 0, 1};
    case '8': return LineSettings{38400, 8, 0, 1};
    default: return std::nullopt;
  }
}

bool CFamilyController::QueueCommand(const std::string& command, CRequester* owner, const std::string& index,
                                     const std::string& value) {
  return QueueShared(command, owner, index, value);
}

bool CFamilyController::SingleCommand(const std::string& text, bool inPositionMode) {
  COperationStarter* starter = Bus() ? Bus()->GetOperationStarter() : nullptr;
  if (!starter) return false;
  if (inPositionMode) {
    starter->StartInPositionMode(Bus(), GetAddress(), text);
  } else {
    starter->StartSingleCommand(Bus(), GetAddress(), text);
  }
  return true;
}

bool CFamilyController::QueueOrSingle(const std::string& command, CRequester* requester, const std::string& value) {
  if (!requester) return SingleCommand(value.empty() ? command : command + "=" + value);
  return QueueCommand(command, requester, "", value);
}

bool CFamilyController::SetChecksumMode(bool on, CRequester* requester) {
  return QueueOrSingle("CHS", requester, on ? "1" : "0");
}

bool CFamilyController::Halt(CRequester* requester) { return QueueOrSingle("H", requester); }

bool CFamilyController::EnterProgramMode(CRequester* requester) {
  if (!ProgramModeAllowed()) return false;
  return QueueCommand("PROGRAM", requester, "", "");
}

bool CFamilyController::PrepareCommand(ControllerCommand& command, CommandExpectations& expect) {
  expect = CommandExpectations{kDefaultTimeoutMs, RearmMs(), 0, 1, "", 0};
  ClearStatusRefresh();
  if (const CParameters* list = CommandList()) {
    std::string index = command.index;
    const CParameter* p = FindListed(*list, command.command, index);
    if (p) {
      expect.awaitedText = linetext::Upper(p->GetReplyText());
      expect.replyLines = p->GetReplyLines();
      expect.deadlineMs = static_cast<std::uint32_t>(std::max(0, p->GetTimeout()));
      expect.delayMs = static_cast<std::uint32_t>(std::max(0, p->GetDelay()));
      // A whole register array answers until the deadline.
      if (index.empty() && p->IsIndexed()) expect.replyLines = 0;
      // A bare register name may be answered by a short form that makes the reader go element by element.
      expect.readsListedValue = command.value.empty() && p->HasValue() && (!p->IsIndexed() || !index.empty());
    }
  }
  if (command.command == "PROGRAM" && ProgramModeAllowed()) programMode_ = true;
  if (command.command == "EXIT") programMode_ = false;
  if (programMode_) {
    // Every program line waits for one reply line, whatever the list says.
    expect = CommandExpectations{kProgramModeTimeoutMs, RearmMs(), 0, 1, "", 0};
    expect.programLine = true;
  } else {
    PrepareOutsideProgramMode(command, expect);
  }
  PrepareInEveryMode(command);
  return true;
}

void CFamilyController::PrepareOutsideProgramMode(const ControllerCommand& command, CommandExpectations&) {
  const std::string& name = command.command;
  const std::string& value = command.value;
  if (name == "ADDR" && !value.empty()) {
    newAddress_ = static_cast<std::uint8_t>(std::atoi(value.c_str()) & 0xFF);
    addressChangePending_ = true;
    RequestStatusRefresh();
  } else if (name == "BAUD" && !value.empty()) {
    if (const auto settings = BaudSettings(value)) {
      pendingSettings_ = settings;
      settingsAtTimeout_ = true;
      rescanRequest_ = true;
    } else {
      pendingSettings_.reset();
    }
  } else if (name == "CHS" && !value.empty()) {
    const bool on = GetChecksumMode();
    if ((value == "0" && on) || (value == "1" && !on)) checksumSwitchPending_ = true;
    RequestStatusRefresh();
  } else if (name == "RESET") {
    pendingSettings_ = ResetSettings();
    settingsAtTimeout_ = true;
    rescanRequest_ = true;
  }
}

void CFamilyController::PrepareInEveryMode(const ControllerCommand&) {}

void CFamilyController::ProbeChecksumForm(const std::string& line) {
  if (!probeArmed_) return;
  probeArmed_ = false;
  const std::string text = line.empty() ? line : line.substr(0, line.size() - 1);
  const bool checksumPrompt = linetext::EqualsNoCase(text, "Y59");
  const bool on = GetChecksumMode();
  if ((on && !checksumPrompt) || (!on && checksumPrompt)) {
    checksumSwitchPending_ = true;
    RequestStatusRefresh();
  }
}

void CFamilyController::OnErrorReply() {
  checksumSwitchPending_ = false;
  addressChangePending_ = false;
  pendingSettings_.reset();
}

void CFamilyController::ApplyPendingSettings() {
  if (!pendingSettings_) return;
  const LineSettings s = *pendingSettings_;
  pendingSettings_.reset();
  if (Bus()) Bus()->ChangePortSettings(0, s.baud, s.parity, s.stopBits, s.dataBits);
}

void CFamilyController::SwitchLineOnWrite(bool now) {
  switchedOnWrite_ = now && pendingSettings_.has_value();
  if (now) ApplyPendingSettings();
}

bool CFamilyController::MayAnswerInFormerSettings() const { return switchedOnWrite_ && HasOutstandingCommand(); }

void CFamilyController::OnTimeout() {
  // No answer that could be read is no sign the controller kept its settings: the line follows the
  // command where a re-scan follows it. Elsewhere nothing would find a controller that let it pass.
  if (!settingsAtTimeout_) pendingSettings_.reset();
  ApplyPendingSettings();
  CController::OnTimeout();
}

void CFamilyController::RunPendingActions(const std::string&) {
  if (checksumSwitchPending_) {
    checksumSwitchPending_ = false;
    SetChecksumField(!GetChecksumMode());
  }
  if (addressChangePending_) {
    addressChangePending_ = false;
    CheckDetections();
    SetAddressField(newAddress_);
    if (CParameters* list = CommandList()) list->SetAddress(newAddress_);
  }
  ApplyPendingSettings();
}

void CFamilyController::RequestRescan(bool afterReset, bool addressZero) {
  rescanRequest_ = false;
  if (Bus()) Bus()->RequestRescan(afterReset, addressZero);
}
