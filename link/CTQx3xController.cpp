#include "link/CTQx3xController.h"

#include <cstdlib>

#include "link/CControllerBus.h"
#include "link/CLineState.h"
#include "link/CRequester.h"
#include "link/LineText.h"
#include "parameters/CCommandListFile.h"
#include "parameters/CParameters.h"
#include "platform/IClock.h"
#include "platform/IQuestions.h"

namespace {

std::string FamilyOf(const std::string& model) {
  return model == "TQN30" || model == "TQN31" || model == "TQN3x" ? "TQN3x" : "TQW35x";
}

// Known by its parts, so that an address prefix or checksum digits do not hide it.
bool Is(const ControllerCommand& command, const char* name, const char* index, const char* value) {
  return command.command == name && command.index == index && command.value == value;
}

bool NotImplemented(const std::string& slot) {
  platform::ShowMessage(slot + "\r\nNot implemented!");
  return true;
}

}  // namespace

CTQx3xController::CTQx3xController(std::uint8_t address, bool checksumMode, CControllerBus* bus, CRequester* idle,
                                   const std::string& model)
    : CFamilyController(address, checksumMode, bus, idle, model) {
  SetFamily(FamilyOf(model));
  SetCommandList(CCommandListFile::Load(GetFamily(), "TQx3x.QVC", address, bus));
}

std::string CTQx3xController::EndProgramSign() {
  NotImplemented("EndProgramSign");
  return "";
}

bool CTQx3xController::GetProgram(CRequester*) { return NotImplemented("GetProgram"); }
bool CTQx3xController::SetPos(int, CRequester*) { return NotImplemented("SetPos"); }
bool CTQx3xController::SeekZero(CRequester*) { return NotImplemented("SeekZero"); }
bool CTQx3xController::GetPR(CRequester*) { return NotImplemented("GetPR"); }
void CTQx3xController::SetAddress(std::uint8_t) { NotImplemented("SetAddress"); }

bool CTQx3xController::SetAutoStart(int on, CRequester* requester) {
  return QueueCommand("MR", requester, "1", std::string(1, static_cast<char>('0' + on)));
}

bool CTQx3xController::SaveSetup(CRequester* requester) {
  // The family keeps its setup by itself.
  if (requester) requester->OnAnswer("", "");
  return true;
}

bool CTQx3xController::QueueCommand(const std::string& command, CRequester* owner, const std::string& index,
                                    const std::string& value) {
  if (!InSingleByteMode()) return QueueShared(command, owner, index, value);
  if (IsLockedAgainst(owner)) return false;
  Bus()->SendByte(command.empty() ? '\0' : command[0], "\r");
  return true;
}

bool CTQx3xController::InSingleByteMode() const { return Bus() && Bus()->Line().IsSendingRawFor(this); }

void CTQx3xController::ForgetMachine(CRequester* machine) {
  // A download whose operation has gone sends no more bytes, and nobody awaits its answer:
  // commands go out whole again, and at once.
  const bool downloading = InSingleByteMode() || (Bus() && Bus()->Line().IsAwaitingDownloadFor(this));
  if (downloading && machine && Requester() == machine) Bus()->Line().EndTransfer();
  CFamilyController::ForgetMachine(machine);
}

void CTQx3xController::PrepareOutsideProgramMode(const ControllerCommand& command, CommandExpectations& expect) {
  CFamilyController::PrepareOutsideProgramMode(command, expect);
  if (command.command == "RX" && command.index == "32" && !command.value.empty()) {
    binaryCount_ = std::atoi(command.value.c_str());
  } else if (Is(command, "CB", "22", "10")) {
    // Without a byte count from "RX32" the mode would never end.
    singleBytePending_ = binaryCount_ > 0;
    expect.awaitedText = "Y";
    expect.deadlineMs = 10000;
  }
}

void CTQx3xController::PrepareInEveryMode(const ControllerCommand& command) {
  if (command.command == "##") {
    // Its prompt comes before the controller switches.
    pendingSettings_ = ResetSettings();
    settingsAtTimeout_ = false;
    probeArmed_ = true;
  }
}

void CTQx3xController::BeforeWrite(const ControllerCommand& command, CommandExpectations& expect) {
  // A block whose sum line never came sums into no later command's answer.
  binarySum_ = 0;
  // In program mode the command is a program line, answered with no block.
  const bool upload = !InProgramMode() && Is(command, "MR", "1", "4");
  expect.binaryCount = upload && binaryCount_ > 0 && binaryCount_ <= kMaxUploadBytes ? binaryCount_ : 0;
  uploading_ = expect.binaryCount > 0;
}

void CTQx3xController::AfterWrite(const ControllerCommand& command, const std::string& commandText) {
  SwitchLineOnWrite(linetext::EqualsNoCase(commandText.substr(0, 4), "BAUD"));
  if (rescanRequest_) RequestRescan(false, true);
  const bool download = !InProgramMode() && Is(command, "CB", "22", "10");
  const int rawBytes = singleBytePending_ ? binaryCount_ : 0;
  singleBytePending_ = false;
  if (!download || !Bus()) return;
  Bus()->Line().BeginRaw(this, rawBytes, platform::Clock().TickMs());
  // The line counts the bytes now; a cut download leaves no count for the next.
  if (rawBytes > 0) binaryCount_ = 0;
}

bool CTQx3xController::IsTimedOut(std::uint64_t now) {
  if (DownloadCut() || UploadCut()) return true;
  if (!CController::IsTimedOut(now)) return false;
  // A download is never cut short while its bytes go out.
  if (AwaitsDownload()) return now > Bus()->Line().LastRawByteAt() + kDownloadQuietMs;
  return true;
}

bool CTQx3xController::AwaitsDownload() const { return Bus() && Bus()->Line().IsAwaitingDownloadFor(this); }

bool CTQx3xController::UploadCut() const { return uploading_ && HasDeadline() && Bus() && Bus()->Line().IsBlockCut(); }

bool CTQx3xController::DownloadCut() const {
  return AwaitsDownload() && HasDeadline() && Bus()->Line().IsDownloadCut();
}

void CTQx3xController::VerifyChecksum(std::string& line) {
  ProbeChecksumForm(line);
  if (checksumSwitchPending_ || !GetChecksumMode() || line.empty()) return;
  // The line after a binary block sums the block too.
  const unsigned start = binarySum_;
  binarySum_ = 0;
  CheckLineChecksum(line, start);
}

void CTQx3xController::OnReceiveProgress(int bytesRemaining) {
  if (CRequester* requester = RequesterOrIdle()) requester->OnReceiveProgress(static_cast<unsigned>(bytesRemaining));
}

void CTQx3xController::OnBinaryData(std::vector<std::uint8_t> data) {
  for (const std::uint8_t byte : data) binarySum_ = static_cast<std::uint16_t>(binarySum_ + byte);
  if (CRequester* requester = RequesterOrIdle()) requester->OnBinaryData(std::move(data));
}
