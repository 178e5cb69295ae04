/*
 * Runs a controller download as a state machine: a step puts the next state in state_, issues a
 * bus command and returns, and the answer, a tick or GoOn() re-enters OnAnswer, which picks the
 * step group by the state's number. Text and binary sends share the opening guards (detect, halt,
 * mode, lock), part in LockAndEnter and can meet again at kChooseParameters for the follow-ups.
 * Raw bytes are paced by ticks while tickWait_ is set. Delete() destroys the object, and many
 * steps can reach it through Fail or GoOn, so a caller must not touch members after such a call.
 */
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
// The two addresses given in RX31 before a block: the two-byte count goes to the first, the
// program itself to the second.
constexpr int kSizeMemory = 32768;
constexpr int kProgramMemory = 32800;
// The largest length two bytes can hold; 65536 would go out as 0, 0.
constexpr std::size_t kMaxBinaryBytes = 65535;

// Null stands for "no parameters to send" all through the class: Start turns the progress window's
// parameter part off and ChooseParameters skips the transfer choice.
std::unique_ptr<CParameters> CopyOfDocumentSet(IProgramView* view) {
  if (!view || !view->Document()) return nullptr;
  return view->Document()->CopyParameters();
}

// Lines end in CR LF, so the carriage returns give the line count. It serves as the divisor for
// the progress percentage and does not decide when sending ends.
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

// The form is kept as a flag of its own, so an empty block still takes the binary route.
CMachineSendProgram::CMachineSendProgram(CControllerBus* bus, std::uint8_t address, std::vector<std::uint8_t> data,
                                         IProgramView* view, const ProgramFlowOptions& options)
    : CMachine(bus, address),
      set_(CopyOfDocumentSet(view)),
      view_(view),
      options_(options),
      binaryForm_(true),
      binary_(std::move(data)) {}

// With neither view nor set, this form shows no highlight and has no follow-ups: ChooseParameters
// hands control back to the parent as soon as the text is in.
CMachineSendProgram::CMachineSendProgram(CControllerBus* bus, std::uint8_t address, std::string program,
                                         CMachine* parent)
    : CMachine(bus, address), remaining_(std::move(program)), parent_(parent) {
  ReportTo(parent);
}

// Paths that have already reported clear parent_ before deleting, so the time-out below reaches
// the parent just when the operation ended without telling it, as after Fail.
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
  // Aborting stays off for a binary send until StartParameters allows it again.
  if (Binary()) progress_->DisableAbort(true);
  if (!set_) progress_->DisableParameters();
  state_ = kDetect;
  haltCount_ = 0;
  currentLine_.clear();
  // Counted here because SendNextLine eats remaining_ from the front.
  lineCount_ = CountCarriageReturns(remaining_);
  // The detection runs on its own and no pointer to it is kept; its report to this object runs the
  // kDetect step.
  auto* guard = new CMachineDetectController(Bus(), GetAddress(), static_cast<CMachine*>(this), true);
  guard->Start();
}

// The document is looked up first, since view_ is gone after the delete, and it is told last, so
// that its close goes on with this operation already out of the way.
void CMachineSendProgram::Delete() {
  IProgramDocument* closing = ClosingDocument();
  delete this;
  if (closing) closing->GoOnClosing();
}

IProgramDocument* CMachineSendProgram::ClosingDocument() const {
  IProgramDocument* document = view_ ? view_->Document() : nullptr;
  return document && document->CloseWaits() ? document : nullptr;
}

// The size steps before kSizeBytes count as no change, because nothing has been written by then.
// After a stop request just the rest of the two size bytes goes out, so that is no program change
// either.
ProgramChange CMachineSendProgram::ProgramChangeNow() const {
  if (stopRequested_ || FirmwareRefused()) return ProgramChange::kNone;
  switch (state_) {
    case kLines:
    case kSizeBytes:
    case kSizeSum:
    case kProgramAddress:
    case kProgramAddressSet:
    case kProgramCount:
    case kProgramCountSet:
    case kProgramDownload:
      return ProgramChange::kGoingIn;
    case kProgramBytes:
      return ProgramChange::kBytesGoingIn;
    case kProgramSum:
    case kStore:
    case kStored:
      return ProgramChange::kStoring;
    default:
      return ProgramChange::kNone;
  }
}

// The order of the tests matters. A whole program also has programTouched_ set, so it is asked for
// first; refusing firmware may have been sent size bytes, which set programTouched_ too, yet it
// kept its own program.
ControllerHolds CMachineSendProgram::HoldsIfStoppedNow() const {
  if (programWhole_) return ControllerHolds::kDocumentProgram;
  if (FirmwareRefused()) return ControllerHolds::kFormerProgramKept;
  // A stop there still lets the size's two bytes out.
  if (programTouched_ || state_ == kSizeBytes) return ControllerHolds::kPartOfDocumentProgram;
  return ControllerHolds::kFormerProgram;
}

bool CMachineSendProgram::IsRefusal(const std::string& answer) { return machinetext::EqualsNoCase(answer, "Y\r"); }

// Old firmware answers the download switch as any command, at once: its "Y"
// may wait behind the size bytes, and the controller keeps its own program.
bool CMachineSendProgram::FirmwareRefused() const {
  if (state_ == kUnsupported) return true;
  // The held answer is only looked at here; TakeEarlyAnswer still delivers it once the bytes are
  // out.
  return state_ == kSizeBytes && earlyAnswer_ && IsRefusal(earlyAnswer_->first);
}

// Rounded up, so a remainder does not show as 0: 100 bytes left take 5100 ms and give 6 seconds,
// one byte gives 1.
unsigned CMachineSendProgram::SecondsOfBytesLeft() const {
  if (state_ != kProgramBytes) return 0;
  const std::uint64_t ms = std::uint64_t{binary_.size() - bytesSent_} * kByteGapMs;
  return static_cast<unsigned>((ms + 999) / 1000);
}

// The object is gone on return, so callers return at once. A parent still hears of the end through
// the destructor.
void CMachineSendProgram::Fail(const std::string& message) {
  platform::ShowMessage(message);
  Delete();
}

// state_ must already hold the next step. False means that no answer will come, because the bus
// refused or the command was skipped by a false option, so the next step runs now. That step may
// delete the object, which makes this call the last one in a step.
void CMachineSendProgram::SendOrGoOn(bool accepted) {
  if (!accepted) GoOn();
}

void CMachineSendProgram::OnAnswer(const std::string& answer, const std::string& value) {
  // The controller may answer before the paced bytes are out; the answer is
  // to them and is taken once they are.
  if ((state_ == kSizeBytes || state_ == kProgramBytes) && !answer.empty()) {
    earlyAnswer_ = {answer, value};
    return;
  }
  // The groups rest on the numeric order of State: 0 to 6, 7 to 28 and 29 to 43. kAbortedLine is
  // 44 and would fall into the last group, so it is named apart. A new state needs a number inside
  // its group.
  if (state_ <= kLeaveProgramMode || state_ == kAbortedLine) {
    ProgramStep(answer, value);
  } else if (state_ <= kUnsupported) {
    BinaryStep(answer, value);
  } else {
    FollowUpStep(answer);
  }
}

// Guards and program mode.
void CMachineSendProgram::ProgramStep(const std::string& answer, const std::string& value) {
  switch (state_) {
    case kDetect:
      state_ = kProgramState;
      if (Bus()->QueryProgramStatus(GetAddress(), this)) return;
      SetStopped(true);
      Fail("No controller found at address");
      return;
    case kProgramState:
      AskProgramState(answer);
      return;
    case kHalting:
      // AskProgramState sends the first halt and the answers to it and the next three each send
      // another, which makes five; the fifth answer moves on.
      if (++haltCount_ < kHalts) {
        SendHalt();
        return;
      }
      NotRunning();
      return;
    case kReadMode:
      LeavePassive(answer, value);
      return;
    case kLock:
      LockAndEnter();
      return;
    case kLines:
      SendNextLine();
      return;
    case kLeaveProgramMode:
      LeaveProgramMode();
      return;
    case kAbortedLine:
      PartialSendEnds();
      return;
    default:
      return;
  }
}

// Declining ends the operation without a message, at a point where neither the mode nor the lock
// has been touched.
void CMachineSendProgram::AskProgramState(const std::string& answer) {
  if (!machinetext::SaysProgramRuns(answer)) {
    NotRunning();
    return;
  }
  if (!programtext::AskYesNo("Program running\r\nOK to stop program?")) {
    OnFailed();
    return;
  }
  state_ = kHalting;
  SendHalt();
}

void CMachineSendProgram::SendHalt() {
  if (Bus()->Halt(GetAddress(), this)) return;
  Fail("Error stopping controller");
}

// The program is taken as stopped from here on. A mode of 0 also tells RestoreMode that there is
// nothing to put back.
void CMachineSendProgram::NotRunning() {
  state_ = kReadMode;
  if (Bus()->QueryMode(GetAddress(), this)) return;
  // The TQx3x families have no mode.
  previousMode_ = 0;
  state_ = kLock;
  GoOn();
}

// Keeps the controller's mode for RestoreMode and switches it to passive. A value such as 256 is
// refused rather than cut: as a byte it would be 0, which would pass for passive and never be
// restored.
void CMachineSendProgram::LeavePassive(const std::string& answer, const std::string& value) {
  // The mode is restored after the send: cut to a byte it would be another.
  const std::optional<int> mode = parametertext::WholeNumber(value, 0, 255);
  if (!mode) {
    RefuseAnswer(answer, "MO");
    return;
  }
  previousMode_ = static_cast<std::uint8_t>(*mode);
  state_ = kLock;
  if (previousMode_ == 0) {
    GoOn();
    return;
  }
  if (Bus()->SetMode(GetAddress(), 0, this)) return;
  Fail("Error setting controller mode to passive");
}

// Here the two forms part. The lock's result is used at once, without waiting for an answer, and
// the text form then relies on the answer to the program-mode command to send its first line.
void CMachineSendProgram::LockAndEnter() {
  if (!Bus()->Lock(GetAddress(), this)) {
    Fail("Couldn't get lock on controller");
    return;
  }
  if (Binary()) {
    state_ = kBinaryStart;
    GoOn();
    return;
  }
  state_ = kLines;
  linesSent_ = 0;
  if (Bus()->EnterProgramMode(GetAddress(), this)) {
    // Program mode clears the controller's program.
    programTouched_ = true;
    return;
  }
  // The controller refused program mode, so the lock is given back before the user is asked about
  // sending parameters alone.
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
    // The write gets the set for good, as this operation is deleted right after and cannot keep it
    // alive; for the same reason it gets nobody to report to.
    auto* write = new CMachineSendParameters(set_.release(), nullptr, true);
    write->Start();
  }
  Delete();
}

// Runs once per answer, so one line is in flight at a time. Progress counts the lines before this
// one: with 3 of 12 sent it shows 25.
void CMachineSendProgram::SendNextLine() {
  if (lineCount_ != 0 && progress_) progress_->SetProgramProgress(linesSent_ * 100 / lineCount_);
  const std::size_t end = remaining_.find("\r\n");
  // No CR LF left means that the last line has been answered. A tail without that ending is not
  // sent, so the text must end its last line too.
  if (end == std::string::npos) {
    programWhole_ = true;
    GoOnIn(kLeaveProgramMode);
    return;
  }
  currentLine_ = remaining_.substr(0, end);
  remaining_.erase(0, end + 2);
  if (Bus()->SendCommand(GetAddress(), currentLine_, this)) {
    // Counted when the bus takes the line, not when it is answered; the line being waited for
    // therefore has the index linesSent_ - 1.
    ++linesSent_;
    return;
  }
  Bus()->Unlock(GetAddress(), this);
  Fail("Error sending " + currentLine_);
}

// The next state is set before the exit command so that its answer finds it. The lock is released
// before SendOrGoOn, since going on may end the operation.
void CMachineSendProgram::LeaveProgramMode() {
  state_ = kChooseParameters;
  const bool accepted = Bus()->ExitProgramMode(GetAddress(), this);
  Bus()->Unlock(GetAddress(), this);
  SendOrGoOn(accepted);
}

// The first early end is kept, and a later time-out does not replace it. Binary sends have
// messages of their own, and a sub-operation leaves the telling to its parent.
void CMachineSendProgram::NoteEarlyEnd() {
  if (Binary() || parent_ || !programTouched_ || leftAtEarlyEnd_) return;
  leftAtEarlyEnd_ = HoldsIfStoppedNow();
}

void CMachineSendProgram::SayWhatIsLeft() {
  if (!leftAtEarlyEnd_ || !view_) return;
  // Taking the value out empties it, so a second call stays silent.
  const std::string text = programtext::StoppedTransferText(*std::exchange(leftAtEarlyEnd_, std::nullopt));
  if (!text.empty()) platform::ShowMessage(text, "Velantro32", platform::Icon::Warning);
}

void CMachineSendProgram::PartialSendEnds() {
  state_ = kEnd;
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
void CMachineSendProgram::SendNumber(State next, const std::string& command) {
  state_ = next;
  if (Bus()->SendCommand(GetAddress(), command, this)) return;
  Fail("Error sending " + command);
}

// Both blocks go the same way: address in RX31, length in RX32, the switch to single-byte mode,
// the raw bytes, then the controller's sum. The size block comes first and has to be confirmed
// before the program block begins.
void CMachineSendProgram::BinaryStep(const std::string& answer, const std::string& value) {
  switch (state_) {
    case kBinaryStart:
      // The count goes as two bytes; a longer program would be stored cut short.
      if (binary_.size() > kMaxBinaryBytes) {
        Fail("Program size " + std::to_string(binary_.size()) + " exceeds " + std::to_string(kMaxBinaryBytes) +
             " bytes");
        return;
      }
      SendNumber(kReadBaud, "BAUD");
      return;
    case kReadBaud:
      if (!programtext::IsBaudCode(value)) {
        RefuseAnswer(answer, "BAUD");
        return;
      }
      AskBaud(value);
      return;
    case kSetBaud:
      GoOnIn(kSizeAddress);
      return;
    case kSizeAddressSet:
      GoOnIn(kSizeCount);
      return;
    case kSizeCountSet:
      GoOnIn(kSizeDownload);
      return;
    case kProgramAddressSet:
      GoOnIn(kProgramCount);
      return;
    case kProgramCountSet:
      GoOnIn(kProgramDownload);
      return;
    case kSizeAddress:
      SendNumber(kSizeAddressSet, "RX31=" + std::to_string(kSizeMemory));
      return;
    case kSizeCount:
      SendNumber(kSizeCountSet, "RX32=2");
      return;
    case kSizeDownload: {
      const auto length = static_cast<std::uint32_t>(binary_.size());
      // High byte first: a length of 1000 gives 3 and 232, and the controller must then report the
      // sum 235.
      countBytes_ = {static_cast<std::uint8_t>((length >> 8) & 0xFF), static_cast<std::uint8_t>(length & 0xFF)};
      countBytesSent_ = 0;
      checksum_ = 0;
      StartSingleByteMode(kSizeBytes);
      return;
    }
    case kProgramDownload:
      // Cleared again, or the sum of the size bytes would be added to the program's.
      checksum_ = 0;
      bytesSent_ = 0;
      // Without bytes the driver stays out of single-byte mode and the sum comes at once.
      StartSingleByteMode(binary_.empty() ? kProgramSum : kProgramBytes);
      return;
    case kSizeBytes:
      // Checked ahead of queuing, so that no byte goes out on a line other than the one the block
      // began on.
      if (EndIfLineGone()) return;
      QueueCount();
      return;
    case kSizeSum:
      CheckCountSum(answer);
      return;
    case kProgramAddress:
      SendNumber(kProgramAddressSet, "RX31=" + std::to_string(kProgramMemory));
      return;
    case kProgramCount:
      SendNumber(kProgramCountSet, "RX32=" + std::to_string(binary_.size()));
      return;
    case kProgramBytes:
      if (EndIfLineGone()) return;
      QueueProgram();
      return;
    case kProgramSum:
      CheckProgramSum(answer);
      return;
    case kStore:
      state_ = kStored;
      // The closing message waits for the answer to this reset; if the bus refuses it, the step
      // goes on at once.
      if (Bus()->Reset(GetAddress(), this)) return;
      GoOn();
      return;
    case kStored:
      platform::ShowMessage("Program sent and saved in EEPROM");
      // A close that waited for the store goes on; the follow-ups were the document's.
      if (!set_ || ClosingDocument()) {
        Delete();
        return;
      }
      state_ = kChooseParameters;
      GoOn();
      return;
    case kUnsupported:
      Delete();
      return;
    default:
      return;
  }
}

// A negative code ends the send quietly, a positive one is set on the controller first, and zero
// goes on with the speed as it is.
void CMachineSendProgram::AskBaud(const std::string& value) {
  const int code = programtext::EightBitBaudCode(value);
  if (code < 0) {
    Delete();
    return;
  }
  if (code > 0) {
    SendNumber(kSetBaud, "BAUD=" + std::to_string(code));
    return;
  }
  state_ = kSizeAddress;
  GoOn();
}

void CMachineSendProgram::StartSingleByteMode(State next) {
  state_ = next;
  // Ticks drive the byte steps; with no bytes to send, the sum's answer alone must move the state
  // on.
  tickWait_ = next != kProgramSum;
  lastByteAt_.reset();
  // Noted before the switch command, so a line reopened at any moment after that is noticed by
  // EndIfLineGone.
  bytesLine_ = Bus()->LineSession();
  if (Bus()->SendCommand(GetAddress(), "CB22=10", this)) return;
  tickWait_ = false;
  Fail("Error sending CB22=10");
}

// The controller takes a raw byte every 51 ms, the first 51 ms after the
// switch; the ticks in between return to the windows.
bool CMachineSendProgram::ByteDue() {
  const std::uint64_t now = platform::Clock().TickMs();
  if (!lastByteAt_) {
    lastByteAt_ = now;
    return false;
  }
  if (now - *lastByteAt_ < kByteGapMs) return false;
  lastByteAt_ = now;
  return true;
}

// One byte once it is due in single-byte mode; true when one went.
bool CMachineSendProgram::QueueDueByte(const std::vector<std::uint8_t>& bytes, std::uint32_t& sent) {
  // ByteDue comes last because a true result uses up the slot; asked earlier, it would start the
  // clock before single-byte mode is on.
  if (sent >= bytes.size() || !Bus()->IsBinaryMode() || !ByteDue()) return false;
  const std::uint8_t byte = bytes[sent];
  // A refused byte is neither counted nor summed, and is tried again after another full gap.
  if (!Bus()->QueueByte(GetAddress(), static_cast<char>(byte), this)) return false;
  // Even 65535 bytes of 255 sum to 16711425, well within 32 bits.
  checksum_ += byte;
  ++sent;
  return true;
}

// Whatever the controller got stays in it, and it takes what comes next as the rest.
bool CMachineSendProgram::EndIfLineGone() {
  if (Bus()->IsLineStill(bytesLine_)) return false;
  // Switched off first, so a tick arriving while the message is shown runs no step.
  tickWait_ = false;
  SetStopped(true);
  Fail(programtext::LineLostAmidBytesText(HoldsIfStoppedNow()));
  return true;
}

void CMachineSendProgram::QueueCount() {
  if (!QueueDueByte(countBytes_, countBytesSent_)) return;
  // Set from the first size byte on, because one byte already leaves the controller with something
  // other than it had.
  programTouched_ = true;
  if (countBytesSent_ < countBytes_.size()) return;
  tickWait_ = false;
  // The driver takes both bytes before anything else; a stop waits for them.
  state_ = stopRequested_ ? kEnd : kSizeSum;
  TakeEarlyAnswer();
}

// The state must have left the byte steps before this is called, or OnAnswer would hold the answer
// again. It is moved into a local because the step it runs may delete this object.
void CMachineSendProgram::TakeEarlyAnswer() {
  if (!earlyAnswer_) return;
  const std::pair<std::string, std::string> answer = *std::exchange(earlyAnswer_, std::nullopt);
  OnAnswer(answer.first, answer.second);
}

void CMachineSendProgram::CheckCountSum(const std::string& answer) {
  if (IsRefusal(answer)) {
    platform::ShowMessage("Controller firmware does not support binary program transfer!\r\n");
    // From here an answer or a time-out to the empty command ends the operation, in both cases
    // without a further message.
    state_ = kUnsupported;
    if (Bus()->SendCommand(GetAddress(), "", this)) return;
    Delete();
    return;
  }
  const std::string digits = programtext::SumDigits(answer, "chs=");
  if (programtext::SumMatches(digits, checksum_)) {
    state_ = kProgramAddress;
    GoOn();
    return;
  }
  Fail("Checksum Error sending program size:\r\nCHS=" + digits + "\tExpected: " + std::to_string(checksum_));
}

void CMachineSendProgram::QueueProgram() {
  // A true result means a byte went, so length cannot be zero in the division below.
  if (!QueueDueByte(binary_, bytesSent_)) return;
  const std::size_t length = binary_.size();
  if (progress_) progress_->SetProgramProgress(static_cast<int>(bytesSent_ * 100 / length));
  if (bytesSent_ < length) return;
  tickWait_ = false;
  state_ = kProgramSum;
  TakeEarlyAnswer();
}

void CMachineSendProgram::CheckProgramSum(const std::string& answer) {
  state_ = kStore;
  const std::string digits = programtext::SumDigits(answer, "chs=");
  if (programtext::SumMatches(digits, checksum_)) {
    // Set on a matching sum and not when the last byte goes; until then HoldsIfStoppedNow still
    // speaks of a part.
    programWhole_ = true;
    GoOn();
    return;
  }
  Fail("Checksum Error sending program:\r\nCHS=" + digits + "\tExpected: " + std::to_string(checksum_));
}

// The follow-up options.
void CMachineSendProgram::FollowUpStep(const std::string& answer) {
  switch (state_) {
    case kChooseParameters:
      ChooseParameters();
      return;
    case kStartParameters:
      StartParameters();
      return;
    case kParameters:
      RestoreMode();
      return;
    case kQueryAutoStart:
      state_ = kChooseActions;
      SendOrGoOn(Bus()->QueryAutoStart(GetAddress(), this));
      return;
    case kChooseActions:
      ChooseActions(answer);
      return;
    case kAutoStart:
      state_ = kSaveSetup;
      // The setting is written just when it differs from what the controller reported.
      if (autoStartWanted_ == autoStartReported_) {
        GoOn();
        return;
      }
      SendOrGoOn(Bus()->SetAutoStart(GetAddress(), autoStartWanted_ ? 1 : 0, this));
      return;
    case kSaveSetup:
      state_ = kSaveProgram;
      // The three saves run one after another, each waiting for the answer to the one before. With
      // save_ false nothing is sent and the chain falls through to the reset step.
      SendOrGoOn(save_ && Bus()->SaveSetup(GetAddress(), this));
      return;
    case kSaveProgram:
      state_ = kSaveRegisters;
      SendOrGoOn(save_ && Bus()->SaveProgram(GetAddress(), this));
      return;
    case kSaveRegisters:
      state_ = kReset;
      SendOrGoOn(save_ && Bus()->SaveRegisters(GetAddress(), this));
      return;
    case kReset:
      state_ = kOnlineEditor;
      SendOrGoOn(reset_ && Bus()->Reset(GetAddress(), this));
      return;
    case kOnlineEditor:
      if (onlineEditor_) TransferWindows().ToggleOnlineEditor();
      state_ = kRun;
      GoOn();
      return;
    case kRun:
    case kRunRetry:
      Run();
      return;
    case kEnd:
      End();
      return;
    default:
      return;
  }
}

// parent_ is cleared before Delete, or the destructor would report a time-out as well. The parent
// is called last and through the local copy, as this object no longer exists by then.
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
    // Goes straight to RestoreMode, since the mode has to be put back even when there are no
    // parameters.
    state_ = kParameters;
    GoOn();
    return;
  }
  if (!options_.DialogsOn()) {
    sendSetup_ = options_.IsSet(ProgramFlowOptions::kSendSetup);
    sendXRegisters_ = options_.IsSet(ProgramFlowOptions::kSendXRegisters);
    sendUserRegisters_ = options_.IsSet(ProgramFlowOptions::kSendUserRegisters);
    state_ = kStartParameters;
    GoOn();
    return;
  }
  const std::array<std::uint8_t, 3> available = Bus()->GetTransferOptions(GetAddress());
  const CParameter* registers = set_->Find("R");
  // Highest index, not count: 800 registers give 799, and a set without R gives 0.
  const int highest = registers ? std::max(registers->GetIndexCount() - 1, 0) : 0;
  const ITransferWindows::TransferChoiceSetup setup = programtext::ChoiceSetup(available, true, highest);
  ITransferWindows::TransferChoice choice;
  if (!TransferWindows().AskTransferChoice(setup, choice)) {
    // Turning the choice down skips all the remaining follow-ups, not just the parameters.
    state_ = kEnd;
    GoOn();
    return;
  }
  sendSetup_ = choice.setup;
  sendUserRegisters_ = choice.userRegisters;
  sendXRegisters_ = choice.xRegisters;
  state_ = kStartParameters;
  GoOn();
}

void CMachineSendProgram::StartParameters() {
  state_ = kParameters;
  if (progress_) progress_->DisableAbort(false);
  // With nothing chosen, a text send still goes on to restore the mode and offer the actions,
  // while a binary send ends here.
  if (!sendSetup_ && !sendXRegisters_ && !sendUserRegisters_) {
    if (Binary()) state_ = kEnd;
    GoOn();
    return;
  }
  // The set stays owned here, unlike in ParametersOnly, because RestoreMode still reads its
  // address after the write.
  auto* write = new CMachineSendParameters(set_.get(), this, false);
  if (!sendUserRegisters_) write->ExcludeUserRegisters();
  if (!sendXRegisters_) write->ExcludeXRegisters();
  if (!sendSetup_) write->ExcludeSetup();
  // Counted after the exclusions and before the start, so the first report already has a divisor;
  // AddStep may raise it later. With 120 steps, 30 done shows 25 percent.
  parameterSteps_ = static_cast<unsigned>(std::max(write->CountParameters(), 0));
  parameterOperation_ = write;
  // Left as the last statement, since a failure reported from inside it would delete this object.
  write->Start();
}

void CMachineSendProgram::OnProgress(unsigned done) {
  // Before any step is known there is nothing to measure against.
  if (!progress_ || parameterSteps_ == 0) return;
  progress_->SetParameterProgress(static_cast<int>(done * 100u / parameterSteps_));
}

// Also used when the user declines to stop a running program, where no write exists yet.
void CMachineSendProgram::OnFailed() {
  parameterOperation_ = nullptr;
  Delete();
}

void CMachineSendProgram::RestoreMode() {
  parameterOperation_ = nullptr;
  if (set_) {
    if (progress_) progress_->SetParameterProgress(100);
    // Later commands use the set's address, so this has to come before the mode is sent.
    SetAddress(set_->GetAddress());
  }
  // Without dialogs the query is skipped, because ChooseActions takes the wanted setting from the
  // options.
  state_ = options_.DialogsOn() ? kQueryAutoStart : kChooseActions;
  SendOrGoOn(previousMode_ != 0 && Bus()->SetMode(GetAddress(), previousMode_, this));
}

void CMachineSendProgram::ChooseActions(const std::string& answer) {
  state_ = kAutoStart;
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
    // Just the character after the first equals sign counts: "=1" is on, while "=0", a bare "=" or
    // none at all is off. An empty answer leaves the setting at off.
    autoStartReported_ = equals != std::string::npos && equals + 1 < answer.size() && answer[equals + 1] == '1';
  }
  // Goes into the dialog as the reported setting and comes back as the wanted one; kAutoStart
  // compares the two.
  bool runAtPowerUp = autoStartReported_;
  TakeAction(TransferWindows().AskProgramSent(Binary(), runAtPowerUp));
  autoStartWanted_ = runAtPowerUp;
  GoOn();
}

// All four flags are set afresh, so an action not named here leaves them all off and the steps
// after it fall through to the end.
void CMachineSendProgram::TakeAction(Action action) {
  save_ = action == Action::kSave || action == Action::kSaveAndReset || action == Action::kSaveOnlineEditor;
  run_ = action == Action::kRunProgram;
  onlineEditor_ = action == Action::kSaveOnlineEditor || action == Action::kOnlineEditor;
  reset_ = action == Action::kSaveAndReset;
}

void CMachineSendProgram::Run() {
  if (state_ == kRun) {
    state_ = kEnd;
    // After a reset with power-up start the program runs by itself.
    if (!run_ || (reset_ && autoStartWanted_)) {
      GoOn();
      return;
    }
  }
  // Once Go is accepted, its answer runs End. If it is refused, each tick tries again through
  // kRunRetry, which skips the check above.
  if (Bus()->Go(GetAddress(), this)) {
    tickWait_ = false;
    state_ = kEnd;
    return;
  }
  // Refused while the bus finds the controller again after its reset.
  state_ = kRunRetry;
  tickWait_ = true;
}

// The parent gets an ordinary answer, so it carries on; clearing parent_ first keeps the
// destructor from reporting a time-out too.
void CMachineSendProgram::End() {
  SetStopped(true);
  SayWhatIsLeft();
  CMachine* parent = parent_;
  parent_ = nullptr;
  Delete();
  if (parent) parent->OnAnswer("", "");
}

void CMachineSendProgram::OnTick() {
  // Without the flag a tick would run a step whose answer is still on its way.
  if (tickWait_) GoOn();
}

void CMachineSendProgram::OnTimeout(const std::string& command) {
  if (state_ == kSetBaud) {
    // The answer may be lost in the switch: the next command shows whether the controller made it.
    GoOnIn(kSizeAddress);
    return;
  }
  // A lost line has its own message and has already deleted this object; otherwise it is a plain
  // time-out and goes on below.
  if ((state_ == kSizeBytes || state_ == kProgramBytes) && EndIfLineGone()) return;
  SetStopped(true);
  // Lines went in: amid them, on leaving program mode or in a follow-up after it, what is
  // left is said.
  NoteEarlyEnd();
  std::string& collector = MessageCollector();
  if (!collector.empty()) {
    collector += "\r\nPlease correct the problem.";
  } else {
    collector = WithUnreadAnswer("No response when sending program...\r\nCommand: \"" + Named(command) + "\"");
  }
  if (state_ == kLines) {
    // No line went out when the program-mode command itself got no answer.
    if (view_ && linesSent_ > 0) view_->HighlightControllerLine(linesSent_ - 1, true);
    if (parent_) parent_->Abort();
    // The object lives on until program mode has been left: the answer to the exit command runs
    // End, which then says what the controller still holds.
    state_ = kEnd;
    const bool accepted = Bus()->ExitProgramMode(GetAddress(), this);
    Bus()->Unlock(GetAddress(), this);
    machinetext::ShowCollected(collector);
    SendOrGoOn(accepted);
    return;
  }
  if (state_ == kUnsupported || state_ == kDetect) {
    Delete();
    return;
  }
  machinetext::ShowCollected(collector);
  SayWhatIsLeft();
  Delete();
}

void CMachineSendProgram::OnAbort() {
  switch (state_) {
    case kAbortedLine:
      // A second abort must not skip leaving program mode.
      return;
    case kLines:
      // Nothing is sent here. The line in flight is still answered, and that answer runs
      // PartialSendEnds.
      state_ = kAbortedLine;
      return;
    case kSizeBytes:
      // The driver sends these bytes raw; their step stops once both are out.
      stopRequested_ = true;
      return;
    case kProgramBytes:
    case kProgramSum:
    case kStore:
    case kStored:
      // Cut amid its bytes the controller would take the next commands as
      // program bytes; a whole program is checked and stored: both run to their end.
      return;
    default:
      break;
  }
  if (state_ == kParameters) {
    state_ = kEnd;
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
  // In the other states the abort takes effect at the next answer, which then runs End in place of
  // the planned step.
  state_ = kEnd;
}
