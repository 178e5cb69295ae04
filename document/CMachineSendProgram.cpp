#include "document/CMachineSendProgram.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "document/IProgramDocument.h"
#include "document/IProgramView.h"
#include "document/ISendProgramProgress.h"
#include "document/ProgramText.h"
#include "link/CControllerBus.h"
#include "machines/CMachineDetectController.h"
#include "machines/CMachineSendParameters.h"
#include "machines/MachineText.h"
#include "parameters/CParameter.h"
#include "parameters/CParameters.h"
#include "parameters/ParameterText.h"
#include "platform/IClock.h"
#include "platform/IQuestions.h"

namespace {

constexpr int kHalts = 5;
constexpr unsigned kByteGapMs = 51;
constexpr int kSizeAddress = 32768;
constexpr int kProgramAddress = 32800;
constexpr std::size_t kMaxBinaryBytes = 65535;

std::unique_ptr<CParameters> CopyOfDocumentSet(IProgramView* view) {
  if (!view || !view->Document()) return nullptr;
  return view->Document()->CopyParameters();
}

int CountCarriageReturns(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\r'));
}

}  // namespace

CMachineSendProgram::CMachineSendProgram(CControllerBus* bus, std::uint8_t address, std::string program,
                                         IProgramView* view, const ProgramFlowOptions& options)
    : CMachine(bus, address),
      set_(CopyOfDocumentSet(view)),
      view_(view),
      remaining_(std::move(program)),
      options_(options) {}

CMachineSendProgram::CMachineSendProgram(CControllerBus* bus, std::uint8_t address, std::vector<std::uint8_t> data,
                                         IProgramView* view, const ProgramFlowOptions& options)
    : CMachine(bus, address),
      set_(CopyOfDocumentSet(view)),
      view_(view),
      options_(options),
      binaryForm_(true),
      binary_(std::move(data)) {}

CMachineSendProgram::CMachineSendProgram(CControllerBus* bus, std::uint8_t address, std::string program,
                                         CMachine* parent)
    : CMachine(bus, address), remaining_(std::move(program)), parent_(parent) {
  ReportTo(parent);
}

CMachineSendProgram::~CMachineSendProgram() {
  progress_.reset();
  // A parent that heard nothing would wait for ever; it ends without a message of its own.
  if (CMachine* parent = parent_) {
    parent_ = nullptr;
    parent->OnTimeout("");
  }
}

void CMachineSendProgram::Start() {
  progress_ = TransferWindows().OpenProgress(this);
  if (Binary()) progress_->DisableAbort(true);
  if (!set_) progress_->DisableParameters();
  state_ = 0;
  haltCount_ = 0;
  currentLine_.clear();
  lineCount_ = CountCarriageReturns(remaining_);
  auto* guard = new CMachineDetectController(Bus(), GetAddress(), static_cast<CMachine*>(this), true);
  guard->Start();
}

void CMachineSendProgram::Fail(const std::string& message) {
  platform::ShowMessage(message);
  Delete();
}

void CMachineSendProgram::SendOrGoOn(bool accepted) {
  if (!accepted) GoOn();
}

void CMachineSendProgram::OnAnswer(const std::string& answer, const std::string& value) {
  if (state_ <= 6 || state_ == 44) {
    ProgramStep(answer, value);
  } else if (state_ <= 28) {
    BinaryStep(answer, value);
  } else {
    FollowUpStep(answer);
  }
}

// Guards and program mode.
void CMachineSendProgram::ProgramStep(const std::string& answer, const std::string& value) {
  switch (state_) {
    case 0:
      state_ = 1;
      if (Bus()->QueryProgramStatus(GetAddress(), this)) return;
      SetStopped(true);
      Fail("No controller found at address");
      return;
    case 1:
      AskProgramState(answer);
      return;
    case 2:
      if (++haltCount_ < kHalts) {
        SendHalt();
        return;
      }
      NotRunning();
      return;
    case 3:
      LeavePassive(answer, value);
      return;
    case 4:
      LockAndEnter();
      return;
    case 5:
      SendNextLine();
      return;
    case 6:
      LeaveProgramMode();
      return;
    case 44:
      PartialSendEnds();
      return;
    default:
      return;
  }
}

void CMachineSendProgram::AskProgramState(const std::string& answer) {
  if (!machinetext::SaysProgramRuns(answer)) {
    NotRunning();
    return;
  }
  if (!programtext::AskYesNo("Program running\r\nOK to stop program?")) {
    OnFailed();
    return;
  }
  state_ = 2;
  SendHalt();
}

void CMachineSendProgram::SendHalt() {
  if (Bus()->Halt(GetAddress(), this)) return;
  Fail("Error stopping controller");
}

void CMachineSendProgram::NotRunning() {
  state_ = 3;
  if (Bus()->QueryMode(GetAddress(), this)) return;
  // The TQx3x families have no mode.
  previousMode_ = 0;
  state_ = 4;
  GoOn();
}

void CMachineSendProgram::LeavePassive(const std::string& answer, const std::string& value) {
  // The mode is restored after the send: cut to a byte it would be another.
  const std::optional<int> mode = parametertext::WholeNumber(value, 0, 255);
  if (!mode) {
    RefuseAnswer(answer, "MO");
    return;
  }
  previousMode_ = static_cast<std::uint8_t>(*mode);
  state_ = 4;
  if (previousMode_ == 0) {
    GoOn();
    return;
  }
  if (Bus()->SetMode(GetAddress(), 0, this)) return;
  Fail("Error setting controller mode to passive");
}

void CMachineSendProgram::LockAndEnter() {
  if (!Bus()->Lock(GetAddress(), this)) {
    Fail("Couldn't get lock on controller");
    return;
  }
  if (Binary()) {
    state_ = 7;
    GoOn();
    return;
  }
  state_ = 5;
  linesSent_ = 0;
  if (Bus()->EnterProgramMode(GetAddress(), this)) return;
  Bus()->Unlock(GetAddress(), this);
  ParametersOnly();
}

void CMachineSendProgram::ParametersOnly() {
  // Without a set there is nothing to send instead of the program.
  if (!set_) {
    Fail("Controller is NOT programable!");
    return;
  }
  if (programtext::AskYesNo("Controller is NOT programable!\r\nContinue with parameters only?")) {
    auto* write = new CMachineSendParameters(set_.release(), nullptr, true);
    write->Start();
  }
  Delete();
}

void CMachineSendProgram::SendNextLine() {
  if (lineCount_ != 0 && progress_) progress_->SetProgramProgress(linesSent_ * 100 / lineCount_);
  const std::size_t end = remaining_.find("\r\n");
  if (end == std::string::npos) {
    state_ = 6;
    GoOn();
    return;
  }
  currentLine_ = remaining_.substr(0, end);
  remaining_.erase(0, end + 2);
  if (Bus()->SendCommand(GetAddress(), currentLine_, this)) {
    ++linesSent_;
    return;
  }
  Bus()->Unlock(GetAddress(), this);
  Fail("Error sending " + currentLine_);
}

void CMachineSendProgram::LeaveProgramMode() {
  state_ = 29;
  const bool accepted = Bus()->ExitProgramMode(GetAddress(), this);
  Bus()->Unlock(GetAddress(), this);
  SendOrGoOn(accepted);
}

void CMachineSendProgram::PartialSendEnds() {
  state_ = 43;
  const bool accepted = Bus()->ExitProgramMode(GetAddress(), this);
  Bus()->Unlock(GetAddress(), this);
  if (view_) {
    view_->HighlightControllerLine(linesSent_, true);
    platform::ShowMessage("Program partially sent to controller...\r\n(First line NOT sent is highlighted)");
  } else {
    SetStopped(true);
    if (parent_) parent_->Abort();
  }
  SendOrGoOn(accepted);
}

// The binary download.
void CMachineSendProgram::SendNumber(int next, const std::string& command) {
  state_ = next;
  if (Bus()->SendCommand(GetAddress(), command, this)) return;
  Fail("Error sending " + command);
}

void CMachineSendProgram::BinaryStep(const std::string& answer, const std::string& value) {
  switch (state_) {
    case 7:
      // The count goes as two bytes; a longer program would be stored cut short.
      if (binary_.size() > kMaxBinaryBytes) {
        Fail("Program size " + std::to_string(binary_.size()) + " exceeds " + std::to_string(kMaxBinaryBytes) +
             " bytes");
        return;
      }
      SendNumber(8, "BAUD");
      return;
    case 8:
      if (!programtext::IsBaudCode(value)) {
        RefuseAnswer(answer, "BAUD");
        return;
      }
      AskBaud(value);
      return;
    case 10:
    case 12:
    case 14:
    case 19:
    case 21:
      ++state_;
      GoOn();
      return;
    case 11:
      SendNumber(12, "RX31=" + std::to_string(kSizeAddress));
      return;
    case 13:
      SendNumber(14, "RX32=2");
      return;
    case 15:
      StartSingleByteMode(16);
      return;
    case 22:
      checksum_ = 0;
      bytesSent_ = 0;
      // Without bytes the driver stays out of single-byte mode and the sum comes at once.
      StartSingleByteMode(binary_.empty() ? 24 : 23);
      return;
    case 16:
      QueueCount();
      return;
    case 17:
      CheckCountSum(answer);
      return;
    case 18:
      SendNumber(19, "RX31=" + std::to_string(kProgramAddress));
      return;
    case 20:
      SendNumber(21, "RX32=" + std::to_string(binary_.size()));
      return;
    case 23:
      QueueProgram();
      return;
    case 24:
      CheckProgramSum(answer);
      return;
    case 25:
      state_ = 26;
      if (Bus()->Reset(GetAddress(), this)) return;
      GoOn();
      return;
    case 26:
      platform::ShowMessage("Program sent and saved in EEPROM");
      if (!set_) {
        Delete();
        return;
      }
      state_ = 29;
      GoOn();
      return;
    case 28:
      Delete();
      return;
    default:
      return;
  }
}

void CMachineSendProgram::AskBaud(const std::string& value) {
  const int code = programtext::EightBitBaudCode(value);
  if (code < 0) {
    Delete();
    return;
  }
  if (code > 0) {
    SendNumber(10, "BAUD=" + std::to_string(code));
    return;
  }
  state_ = 11;
  GoOn();
}

void CMachineSendProgram::StartSingleByteMode(int next) {
  state_ = next;
  tickWait_ = next != 24;
  if (Bus()->SendCommand(GetAddress(), "CB22=10", this)) return;
  tickWait_ = false;
  Fail("Error sending CB22=10");
}

void CMachineSendProgram::QueueCount() {
  if (!Bus()->IsBinaryMode()) return;
  tickWait_ = false;
  state_ = 17;
  const auto length = static_cast<std::uint32_t>(binary_.size());
  const auto high = static_cast<std::uint8_t>((length >> 8) & 0xFF);
  const auto low = static_cast<std::uint8_t>(length & 0xFF);
  platform::Clock().SleepMs(kByteGapMs);
  Bus()->QueueByte(GetAddress(), static_cast<char>(high), this);
  platform::Clock().SleepMs(kByteGapMs);
  Bus()->QueueByte(GetAddress(), static_cast<char>(low), this);
  checksum_ = high + low;
}

void CMachineSendProgram::CheckCountSum(const std::string& answer) {
  if (machinetext::EqualsNoCase(answer, "Y\r")) {
    platform::ShowMessage("Controller firmware does not support binary program transfer!\r\n");
    state_ = 28;
    if (Bus()->SendCommand(GetAddress(), "", this)) return;
    Delete();
    return;
  }
  const std::string digits = programtext::SumDigits(answer, "chs=");
  if (programtext::SumMatches(digits, checksum_)) {
    state_ = 18;
    GoOn();
    return;
  }
  Fail("Checksum Error sending program size:\r\nCHS=" + digits + "\tExpected: " + std::to_string(checksum_));
}

void CMachineSendProgram::QueueProgram() {
  if (!Bus()->IsBinaryMode()) return;
  tickWait_ = false;
  const auto length = static_cast<std::uint32_t>(binary_.size());
  while (bytesSent_ < length) {
    platform::Clock().SleepMs(kByteGapMs);
    Bus()->PumpOneMessage();
    if (!Bus()->MainWindowExists()) return;
    const std::uint8_t byte = binary_[bytesSent_];
    Bus()->QueueByte(GetAddress(), static_cast<char>(byte), this);
    checksum_ += byte;
    ++bytesSent_;
    if (progress_) progress_->SetProgramProgress(static_cast<int>(bytesSent_ * 100 / length));
  }
  state_ = 24;
}

void CMachineSendProgram::CheckProgramSum(const std::string& answer) {
  state_ = 25;
  const std::string digits = programtext::SumDigits(answer, "chs=");
  if (programtext::SumMatches(digits, checksum_)) {
    GoOn();
    return;
  }
  Fail("Checksum Error sending program:\r\nCHS=" + digits + "\tExpected: " + std::to_string(checksum_));
}

// The follow-up options.
void CMachineSendProgram::FollowUpStep(const std::string& answer) {
  switch (state_) {
    case 29:
      ChooseParameters();
      return;
    case 30:
      StartParameters();
      return;
    case 31:
      RestoreMode();
      return;
    case 32:
      state_ = 33;
      SendOrGoOn(Bus()->QueryAutoStart(GetAddress(), this));
      return;
    case 33:
      ChooseActions(answer);
      return;
    case 34:
      state_ = 35;
      if (autoStartWanted_ == autoStartReported_) {
        GoOn();
        return;
      }
      SendOrGoOn(Bus()->SetAutoStart(GetAddress(), autoStartWanted_ ? 1 : 0, this));
      return;
    case 35:
      state_ = 36;
      SendOrGoOn(save_ && Bus()->SaveSetup(GetAddress(), this));
      return;
    case 36:
      state_ = 37;
      SendOrGoOn(save_ && Bus()->SaveProgram(GetAddress(), this));
      return;
    case 37:
      state_ = 38;
      SendOrGoOn(save_ && Bus()->SaveRegisters(GetAddress(), this));
      return;
    case 38:
      state_ = 39;
      SendOrGoOn(reset_ && Bus()->Reset(GetAddress(), this));
      return;
    case 39:
      if (onlineEditor_) TransferWindows().ToggleOnlineEditor();
      state_ = 40;
      GoOn();
      return;
    case 40:
    case 41:
      Run();
      return;
    case 43:
      End();
      return;
    default:
      return;
  }
}

void CMachineSendProgram::ReportToParent() {
  progress_.reset();
  CMachine* parent = parent_;
  parent_ = nullptr;
  Delete();
  parent->OnAnswer("", "");
}

void CMachineSendProgram::ChooseParameters() {
  if (parent_) {
    ReportToParent();
    return;
  }
  if (!set_) {
    state_ = 31;
    GoOn();
    return;
  }
  if (!options_.DialogsOn()) {
    sendSetup_ = options_.IsSet(ProgramFlowOptions::kSendSetup);
    sendXRegisters_ = options_.IsSet(ProgramFlowOptions::kSendXRegisters);
    sendUserRegisters_ = options_.IsSet(ProgramFlowOptions::kSendUserRegisters);
    state_ = 30;
    GoOn();
    return;
  }
  const std::array<std::uint8_t, 3> available = Bus()->GetTransferOptions(GetAddress());
  const CParameter* registers = set_->Find("R");
  const int highest = registers ? std::max(registers->GetIndexCount() - 1, 0) : 0;
  const ITransferWindows::TransferChoiceSetup setup = programtext::ChoiceSetup(available, true, highest);
  ITransferWindows::TransferChoice choice;
  if (!TransferWindows().AskTransferChoice(setup, choice)) {
    state_ = 43;
    GoOn();
    return;
  }
  sendSetup_ = choice.setup;
  sendUserRegisters_ = choice.userRegisters;
  sendXRegisters_ = choice.xRegisters;
  state_ = 30;
  GoOn();
}

void CMachineSendProgram::StartParameters() {
  state_ = 31;
  if (progress_) progress_->DisableAbort(false);
  if (!sendSetup_ && !sendXRegisters_ && !sendUserRegisters_) {
    if (Binary()) state_ = 43;
    GoOn();
    return;
  }
  auto* write = new CMachineSendParameters(set_.get(), this, false);
  if (!sendUserRegisters_) write->ExcludeUserRegisters();
  if (!sendXRegisters_) write->ExcludeXRegisters();
  if (!sendSetup_) write->ExcludeSetup();
  parameterSteps_ = static_cast<unsigned>(std::max(write->CountParameters(), 0));
  parameterOperation_ = write;
  write->Start();
}

void CMachineSendProgram::OnProgress(unsigned done) {
  // Before any step is known there is nothing to measure against.
  if (!progress_ || parameterSteps_ == 0) return;
  progress_->SetParameterProgress(static_cast<int>(done * 100u / parameterSteps_));
}

void CMachineSendProgram::OnFailed() {
  parameterOperation_ = nullptr;
  Delete();
}

void CMachineSendProgram::RestoreMode() {
  parameterOperation_ = nullptr;
  if (set_) {
    if (progress_) progress_->SetParameterProgress(100);
    SetAddress(set_->GetAddress());
  }
  state_ = options_.DialogsOn() ? 32 : 33;
  SendOrGoOn(previousMode_ != 0 && Bus()->SetMode(GetAddress(), previousMode_, this));
}

void CMachineSendProgram::ChooseActions(const std::string& answer) {
  state_ = 34;
  if (!options_.DialogsOn()) {
    save_ = options_.IsSet(ProgramFlowOptions::kSaveProgram);
    run_ = options_.IsSet(ProgramFlowOptions::kRunNow);
    onlineEditor_ = options_.IsSet(ProgramFlowOptions::kOnlineEditor);
    reset_ = options_.IsSet(ProgramFlowOptions::kReset);
    autoStartWanted_ = options_.IsSet(ProgramFlowOptions::kRunAtPowerUp);
    // So that the power-up setting is always written.
    autoStartReported_ = !autoStartWanted_;
    GoOn();
    return;
  }
  if (!answer.empty()) {
    const std::size_t equals = answer.find('=');
    autoStartReported_ = equals != std::string::npos && equals + 1 < answer.size() && answer[equals + 1] == '1';
  }
  bool runAtPowerUp = autoStartReported_;
  TakeAction(TransferWindows().AskProgramSent(Binary(), runAtPowerUp));
  autoStartWanted_ = runAtPowerUp;
  GoOn();
}

void CMachineSendProgram::TakeAction(Action action) {
  save_ = action == Action::kSave || action == Action::kSaveAndReset || action == Action::kSaveOnlineEditor;
  run_ = action == Action::kRunProgram;
  onlineEditor_ = action == Action::kSaveOnlineEditor || action == Action::kOnlineEditor;
  reset_ = action == Action::kSaveAndReset;
}

void CMachineSendProgram::Run() {
  if (state_ == 40) {
    state_ = 43;
    // After a reset with power-up start the program runs by itself.
    if (!run_ || (reset_ && autoStartWanted_)) {
      GoOn();
      return;
    }
  }
  if (Bus()->Go(GetAddress(), this)) {
    tickWait_ = false;
    state_ = 43;
    return;
  }
  // Refused while the bus finds the controller again after its reset.
  state_ = 41;
  tickWait_ = true;
}

void CMachineSendProgram::End() {
  SetStopped(true);
  CMachine* parent = parent_;
  parent_ = nullptr;
  Delete();
  if (parent) parent->OnAnswer("", "");
}

void CMachineSendProgram::OnTick() {
  if (tickWait_) GoOn();
}

void CMachineSendProgram::OnTimeout(const std::string& command) {
  SetStopped(true);
  std::string& collector = MessageCollector();
  if (!collector.empty()) {
    collector += "\r\nPlease correct the problem.";
  } else {
    collector = "No response when sending program...\r\nCommand: \"" + command + "\"";
  }
  if (state_ == 5) {
    // No line went out when the program-mode command itself got no answer.
    if (view_ && linesSent_ > 0) view_->HighlightControllerLine(linesSent_ - 1, true);
    if (parent_) parent_->Abort();
    state_ = 43;
    const bool accepted = Bus()->ExitProgramMode(GetAddress(), this);
    Bus()->Unlock(GetAddress(), this);
    machinetext::ShowCollected(collector);
    SendOrGoOn(accepted);
    return;
  }
  if (state_ == 28 || state_ == 0) {
    Delete();
    return;
  }
  machinetext::ShowCollected(collector);
  Delete();
}

void CMachineSendProgram::OnAbort() {
  // A second abort must not skip leaving program mode.
  if (state_ == 44) return;
  if (state_ == 5) {
    state_ = 44;
    return;
  }
  if (state_ == 31) {
    state_ = 43;
    // An aborted parameter write ends without a report: nothing would wake this operation.
    if (parameterOperation_) parameterOperation_->Abort();
    parameterOperation_ = nullptr;
    End();
    return;
  }
  if (parent_) {
    SetStopped(true);
    parent_->Abort();
  }
  state_ = 43;
}
