/*
 * Transfers a parameter set: asks the firmware version, has a running program halted, sets mode 0,
 * sends the values, retries those that failed, sends the mode, reports what is left and, if
 * wanted, offers to save and reset. state_ names the step; a step sends a command and waits, or
 * sets the next state and calls TakeNextStep. A refusal comes in two parts: OnError or OnWarning
 * notes the text, then OnTimeout records the value and moves on. Done and Fail delete the object,
 * so no member may be touched after them.
 */
#include "machines/CMachineSendParameters.h"

#include "link/CControllerBus.h"
#include "link/LineText.h"
#include "machines/CMachineDetectController.h"
#include "machines/CParmAnswer.h"
#include "machines/IParameterWriteDialogs.h"
#include "machines/MachineText.h"
#include "parameters/CParameter.h"
#include "parameters/CParameters.h"
#include "parameters/ParameterText.h"
#include "platform/IQuestions.h"

using machinetext::EqualsNoCase;

namespace {

// The order counts: Step leaves kHalted, kPassiveSet and kModeRestored by adding one, so 5 becomes
// 6, 7 becomes 8 and 11 becomes 12. A state put between them changes where they lead.
enum State {
  kAskVersion = 0,
  kVersion = 1,
  kCheckProgram = 2,
  kProgramState = 3,
  kHalt = 4,
  kHalted = 5,
  kPassive = 6,
  kPassiveSet = 7,
  kSending = 8,
  kRetrying = 9,
  kRestoreMode = 10,
  kModeRestored = 11,
  kReport = 12,
  kSaveSetup = 13,
  kSaveRegisters = 14,
  kReset = 15,
  kDone = 16,
};

constexpr double kPparFirmware = 3.06;
constexpr int kPparElement = 28;

// "VE=3.05/..." gives "3.05"; an answer without "VE=" or "/" gives no version.
std::string VersionText(const std::string& answer) {
  const std::size_t start = answer.find("VE=");
  if (start == std::string::npos) return "";
  const std::size_t end = answer.find('/', start + 3);
  if (end == std::string::npos) return "";
  return linetext::Trim(answer.substr(start + 3, end - start - 3));
}

// The name from its first "!", "?" or upper-case letter on, cut at its first digit or "=".
std::string BareName(const std::string& name) {
  // "abKP12=5" gives "KP": the lower-case start is skipped and the digit ends the name. A name
  // without any starting character gives an empty text.
  std::size_t from = 0;
  while (from < name.size() && name[from] != '!' && name[from] != '?' && !(name[from] >= 'A' && name[from] <= 'Z'))
    ++from;
  std::string bare;
  for (std::size_t i = from; i < name.size() && name[i] != '=' && !(name[i] >= '0' && name[i] <= '9'); ++i)
    bare += name[i];
  return bare;
}

}  // namespace

CMachineSendParameters::CMachineSendParameters(CParameters* set, CParmAnswer* answer, bool askSaveReset)
    : CMachine(set->GetBus(), set->GetAddress()), set_(set), answer_(answer), askSaveReset_(askSaveReset) {
  // Without someone to answer to, the machine takes over the set and it goes when the machine
  // does; otherwise the set stays with the caller.
  if (!answer) ownedSet_.reset(set);
  ReportTo(answer);
}

CMachineSendParameters::~CMachineSendParameters() {
  if (!Messages().empty()) platform::ShowMessage(Messages());
}

bool CMachineSendParameters::ShouldSend(const CParameter* parameter) const {
  // Null counts as sendable so that the loop in NextParameter stops at the end of the set.
  if (!parameter) return true;
  const std::string& name = parameter->GetName();
  // MO is held back because RestoreMode sends it after all other values.
  if (EqualsNoCase(name, "MO") || !parameter->HasLimits() || !parameter->HasTag(0)) return false;
  const bool xRegister = !name.empty() && (name[0] == 'X' || name[0] == 'x');
  const bool userRegister = EqualsNoCase(name, "R");
  // A name beginning with X follows one switch, the name R exactly another, and all the rest
  // follow the setup switch.
  const bool group = xRegister ? sendXRegisters_ : userRegister ? sendUserRegister_ : sendSetup_;
  return group && (!parameter->IsIndexed() || parameter->GetIndexCount() != 0);
}

void CMachineSendParameters::Rewind() {
  current_ = set_->GetFirst();
  currentIndex_ = current_ && current_->IsIndexed() ? current_->GetFirstStoredIndex() : 0;
  if (!ShouldSend(current_)) NextParameter();
}

void CMachineSendParameters::NextParameter() {
  if (!current_) return;
  if (current_->IsIndexed()) {
    const int next = current_->GetNextIndex(currentIndex_);
    // The same index coming back means there is no further element. With elements 1 and 4 stored,
    // 1 leads to 4, and 4 returns 4, so the walk goes on to the next parameter.
    if (next != currentIndex_) {
      currentIndex_ = next;
      return;
    }
  }
  do {
    current_ = set_->GetNext(current_);
    if (current_ && current_->IsIndexed()) currentIndex_ = current_->GetFirstStoredIndex();
  } while (!ShouldSend(current_));
}

// Counts from where the transfer itself begins, so that a first value that
// is sent counts too.
int CMachineSendParameters::CountParameters() {
  // Counting moves the same cursor as the transfer, so the place is saved and put back.
  CParameter* savedParameter = current_;
  const int savedIndex = currentIndex_;
  int values = 0;
  for (Rewind(); current_; NextParameter()) ++values;
  current_ = savedParameter;
  currentIndex_ = savedIndex;
  return values;
}

void CMachineSendParameters::Start() {
  cleanRound_ = true;
  state_ = kAskVersion;
  errorText_.clear();
  count_ = 0;
  Rewind();
  (new CMachineDetectController(Bus(), GetAddress(), this, true))->Start();
}

void CMachineSendParameters::OnAnswer(const std::string& answer, const std::string&) {
  if (aborted_) {
    delete this;
    return;
  }
  Step(answer);
}

void CMachineSendParameters::Sent(bool accepted, int next) {
  // The state changes after the bus has accepted the command, so this suits commands whose answer
  // comes later, not within the call. After a refusal the object is gone, and callers must return
  // at once.
  if (accepted) {
    state_ = next;
    return;
  }
  SendFailed();
}

void CMachineSendParameters::SendFailed() {
  platform::ShowMessage("Cannot complete Send Parameters, because controller is being programmed.");
  Fail();
}

void CMachineSendParameters::Step(const std::string& answer) {
  const std::uint8_t address = GetAddress();
  switch (state_) {
    case kAskVersion: Sent(Bus()->SendCommand(address, "VE", this), kVersion); return;
    case kVersion: CheckFirmware(answer); return;
    case kCheckProgram: CheckProgram(); return;
    case kProgramState: ProgramStateAnswered(answer); return;
    case kHalt: Sent(Bus()->Halt(address, this), kHalted); return;
    case kPassive:
      if (Bus()->SetMode(address, 0, this)) {
        state_ = kPassiveSet;
        return;
      }
      state_ = kSending;  // the TQx3x families have no mode
      TakeNextStep();
      return;
    case kHalted:
    case kPassiveSet:
    case kModeRestored:
      // The answer's content does not matter here; it only shows that the command is finished.
      ++state_;
      TakeNextStep();
      return;
    case kSending: SendLoop(answer); return;
    case kRetrying: RetryPass(answer); return;
    case kRestoreMode: RestoreMode(); return;
    case kReport:
      ReportNotSet();
      AskSaveReset();
      TakeNextStep();
      return;
    case kSaveSetup:
      if (save_) {
        // A family that keeps its setup by itself answers within the call.
        state_ = kSaveRegisters;
        if (!Bus()->SaveSetup(address, this)) SendFailed();
        return;
      }
      // Without saving, the registers are not saved and no reset is sent either.
      state_ = kDone;
      TakeNextStep();
      return;
    case kSaveRegisters: Sent(Bus()->SaveRegisters(address, this), kReset); return;
    case kReset:
      if (reset_) {
        Sent(Bus()->Reset(address, this), kDone);
        return;
      }
      state_ = kDone;
      TakeNextStep();
      return;
    default: Done(); return;
  }
}

void CMachineSendParameters::CheckFirmware(const std::string& answer) {
  const std::string version = VersionText(answer);
  const CParameter* ppar = set_->Find("PPAR");
  // A set without PPAR, or with zero in this element, goes to any firmware; otherwise a KDV2xx
  // reporting 3.05 is turned down and one reporting 3.06 passes.
  const bool needsNew = ppar && ppar->IsIndexed() && ppar->GetDoubleAt(kPparElement) != 0.0;
  if (EqualsNoCase(Bus()->GetFamily(GetAddress()), "KDV2xx") && needsNew &&
      parametertext::AtoF(version) < kPparFirmware) {
    platform::ShowMessage(
        "The parameters you are trying to download requires firmware version 3.06 og higher!\r\nController "
        "firmware is of version " +
        version);
    Fail();
    return;
  }
  state_ = kCheckProgram;
  TakeNextStep();
}

void CMachineSendParameters::CheckProgram() {
  // If the status cannot be asked for, the program is assumed to be running and the user must
  // agree to the halt.
  if (Bus()->QueryProgramStatus(GetAddress(), this)) {
    state_ = kProgramState;
    return;
  }
  if (!machinetext::AskOkCancel("Warning: Possible Running Program will be Halted")) {
    platform::ShowMessage("Send Parameters Aborted...");
    Fail();
    return;
  }
  state_ = kHalt;
  TakeNextStep();
}

void CMachineSendParameters::ProgramStateAnswered(const std::string& answer) {
  switch (machinetext::AfterProgramState(answer, "Send Parameters requires the program to be stopped")) {
    case machinetext::ProgramCheck::kCancelled: Fail(); return;
    // With nothing to halt, both halt states are skipped.
    case machinetext::ProgramCheck::kGoOn: state_ = kPassive; break;
    case machinetext::ProgramCheck::kHaltFirst: state_ = kHalt; break;
  }
  TakeNextStep();
}

void CMachineSendParameters::SendLoop(const std::string& answer) {
  // An answer confirms the value sent before, so the cursor moves on. An empty one means the
  // cursor already stands on the value to send, as on entry or after OnTimeout has advanced it;
  // advancing here too would skip a value.
  if (!answer.empty()) {
    ++count_;
    failedRetries_ = 0;
    Progress();
    NextParameter();
  }
  if (!current_) {
    state_ = kRetrying;
    TakeNextStep();
    return;
  }
  const bool indexed = current_->IsIndexed();
  if (!(indexed ? set_->SendValueAt(current_, currentIndex_, this) : set_->SendValue(current_, this))) {
    SendFailed();
    return;
  }
  if (EqualsNoCase(current_->GetName(), "ADDR")) {
    // The values after it go to the controller's new address.
    const auto address = static_cast<std::uint8_t>(current_->GetInt());
    // Changed after the send, so ADDR itself still goes to the old address. Both copies must
    // change: the set sends the values, and this machine sends the commands that follow.
    SetAddress(address);
    set_->SetAddress(address);
  }
}

void CMachineSendParameters::RetryPass(const std::string& answer) {
  if (!answer.empty()) {
    ++count_;  // the retry before was answered
    Progress();
  }
  // failedRetries_ counts failures in a row, and one success sets it back to 0. cleanRound_ is
  // false here when a value has failed since the last pass.
  if (cleanRound_) {
    failedRetries_ = 0;
  } else {
    cleanRound_ = true;
  }
  // The retries end when everything left has failed once in a row. With A and B left, A fails (1
  // of 2), B fails (2 of 2), and the pass stops; had A succeeded, B alone would get one more try
  // and stop at 1 of 1.
  if ((failedRetries_ == notSetCount_ && notSetCount_ != 0) || notSet_.empty()) {
    state_ = kRestoreMode;
    TakeNextStep();
    return;
  }
  // The count drops while the value is under way and RecordNotSet raises it again on failure,
  // putting the value at the back of the queue.
  --notSetCount_;
  ++failedRetries_;
  const NotSet record = notSet_.front();
  notSet_.pop_front();
  retry_ = set_->Find(record.name);
  // Each value sent again is one item beyond the count taken at the start.
  if (answer_) answer_->AddStep();
  bool sent = false;
  if (retry_ && retry_->IsIndexed()) {
    // RecordNotSet takes the index from currentIndex_, so it must name this element in case the
    // retry fails too.
    currentIndex_ = record.index;
    sent = set_->SendValueAt(retry_, record.index, this);
  } else {
    sent = set_->SendValue(retry_, this);
  }
  if (!sent) SendFailed();
}

void CMachineSendParameters::RestoreMode() {
  // Held in current_ so that a mode the controller refuses is recorded under its own name and
  // appears in the report.
  current_ = set_->Find("MO");
  if (current_) {
    Sent(set_->SendValue(current_, this), kModeRestored);
    return;
  }
  state_ = kReport;
  TakeNextStep();
}

void CMachineSendParameters::ReportNotSet() {
  if (notSet_.empty()) return;
  const std::string title = notSetCount_ == 1 ? "The following parameter could NOT be set in controller:"
                                              : "The following parameters could NOT be set in controller:";
  std::vector<IParameterWriteDialogs::Row> rows;
  bool oldFirmware = false;
  for (const NotSet& record : notSet_) {
    std::string command = record.name;
    std::string message;
    if (const CParameter* p = set_->Find(record.name)) {
      // Element 3 of R with the text 10 becomes "R3=10:", and a plain value becomes "NAME=10:".
      command += p->IsIndexed() ? std::to_string(record.index) + "=" + p->GetTextAt(record.index) : "=" + p->GetText();
      command += ":";
      message = record.errorText;
    }
    command = machinetext::Without(command, "\r\n");
    message = machinetext::Without(message, "\r\n");
    // One such text is enough for the notice about old firmware, which is shown once, ahead of the
    // list.
    if (machinetext::StartsWithNoCase(message, "E4")) oldFirmware = true;
    rows.push_back({command, message});
  }
  notSet_.clear();
  if (oldFirmware) {
    platform::ShowMessage(
        "The controller firmware is an old version.\r\nSome parameter are not supported.\r\nThe other parameters "
        "has been sent.\r\nFor details on which parameters was not sent see the following dialog.");
  }
  if (IParameterWriteDialogs* dialogs = ParameterWriteDialogs()) dialogs->ShowNotSet(title, rows);
}

void CMachineSendParameters::AskSaveReset() {
  // Both ways out set the state, since the caller goes straight on to the next step.
  state_ = kDone;
  if (!askSaveReset_) return;
  state_ = kSaveSetup;
  IParameterWriteDialogs* dialogs = ParameterWriteDialogs();
  const int choice = dialogs ? dialogs->AskSaveReset(sendSetup_) : 0;
  save_ = choice == IParameterWriteDialogs::kSaveAndReset || choice == IParameterWriteDialogs::kSave;
  // A reset is chosen only together with saving.
  reset_ = choice == IParameterWriteDialogs::kSaveAndReset;
}

void CMachineSendParameters::OnError(int code, const std::string& answerLine, const std::string& command) {
  CMachine::OnError(code, answerLine, command);
  Refused(answerLine);
}

void CMachineSendParameters::OnWarning(int code, const std::string& answerLine, const std::string& command) {
  CMachine::OnWarning(code, answerLine, command);
  Refused(answerLine);
}

void CMachineSendParameters::Refused(const std::string& answerLine) {
  cleanRound_ = false;
  // Several replies to one command are joined, one to a line, until RecordNotSet stores and clears
  // them.
  if (!errorText_.empty()) errorText_ += "\r\n";
  errorText_ += answerLine;
  currentFailed_ = true;
}

void CMachineSendParameters::OnTimeout(const std::string&) {
  if (aborted_) {
    delete this;
    return;
  }
  // In this state the version query has not been accepted yet, so there is no value to record and
  // the transfer ends.
  if (state_ == kAskVersion) {
    Fail();
    return;
  }
  // A value answered with a line QV cannot read is refused as by an error reply.
  if (HasUnreadAnswer()) Refused(WithUnreadAnswer(""));
  MessageCollector().clear();
  // At an address other than 0 silence counts as a failed value and the transfer goes on. At
  // address 0 that needs a refusal first; silence alone ends the transfer.
  if (GetAddress() != 0) {
    currentFailed_ = true;
    cleanRound_ = false;
  }
  if (!currentFailed_) {
    Fail();
    return;
  }
  // A value that failed has ended like one answered.
  ++count_;
  Progress();
  RecordNotSet();
  // Cleared for the next command, or a later silence at address 0 would pass for a refusal.
  currentFailed_ = false;
  NextParameter();
  TakeNextStep();
}

void CMachineSendParameters::RecordNotSet() {
  // During the retries current_ is already null, the first pass having run to the end of the set.
  const CParameter* failed = state_ == kRetrying ? retry_ : current_;
  if (!failed) {
    errorText_.clear();
    return;
  }
  const std::string name = state_ == kRetrying ? BareName(failed->GetName()) : failed->GetName();
  // MANINIT, with or without digits after it, is neither retried nor reported when it fails.
  if (!EqualsNoCase(name.substr(0, name.find_first_of("0123456789=")), "MANINIT")) {
    notSet_.push_back({failed->GetName(), currentIndex_, errorText_});
    ++notSetCount_;
  }
  errorText_.clear();
}

void CMachineSendParameters::Progress() {
  if (answer_) answer_->OnProgress(static_cast<unsigned>(count_));
}

void CMachineSendParameters::Done() {
  // Taken out first because answer_ goes with the object; the receiver is called last, when this
  // machine no longer exists.
  CParmAnswer* answer = answer_.get();
  delete this;
  if (answer) answer->OnDone();
}

void CMachineSendParameters::Fail() {
  CParmAnswer* answer = answer_.get();
  delete this;
  if (answer) answer->OnFailed();
}
