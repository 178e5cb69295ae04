/*
 * Walks a parameter set with current_ and reads each wanted value from the controller, after a
 * detector has found it and, unless skipped, the program check has passed. Answers enter OnAnswer,
 * which hands them to Step by state_; the steps that need no reply call TakeNextStep, an empty
 * OnAnswer, to run on at once. An indexed parameter is first asked for by its bare name, and
 * element by element if no list comes back. Finish and Fail delete the object before the starter
 * hears the result, so a call that can reach them must come last.
 */
#include "machines/CMachineGetParameters.h"

#include <cctype>

#include "link/CControllerBus.h"
#include "link/LineText.h"
#include "machines/CMachineDetectController.h"
#include "machines/CParmAnswer.h"
#include "machines/MachineText.h"
#include "parameters/CParameter.h"
#include "parameters/CParameters.h"
#include "platform/IQuestions.h"

using machinetext::EqualsNoCase;
using machinetext::StartsWithNoCase;

namespace {

// The states come in pairs: an even one sends or decides, the odd one after it waits for the
// reply. kDone has no partner and falls to the default branch of Step.
enum State {
  kCheckProgram = 0,
  kProgramState = 1,
  kHalt = 2,
  kHalted = 3,
  kNextParameter = 4,
  kValue = 5,
  kNextElement = 6,
  kElement = 7,
  kDone = 8,
};

constexpr const char* kMayHalt = "Warning: Possible Running Program will be Halted";
constexpr const char* kAborted = "Parameter Retrieval Aborted...";

// A register listed in one answer names its elements: "XA1=5".
bool IsList(const std::string& answer) {
  // The character before the first equals sign decides: in "XA1=5" it is the digit 1, so this is a
  // list; in "XA=5" it is A, so it is not. Text without an equals sign, or starting with one, is
  // no list.
  const std::size_t eq = answer.find('=');
  return eq != std::string::npos && eq > 0 && std::isdigit(static_cast<unsigned char>(answer[eq - 1]));
}

// Old firmware knows neither of these; their elements are skipped.
bool IsOldFirmwareGap(const std::string& command) {
  return StartsWithNoCase(command, "MANINIT") || StartsWithNoCase(command, "IP");
}

}  // namespace

CMachineGetParameters::CMachineGetParameters(CControllerBus* bus, std::uint8_t address, CParmAnswer* answer,
                                             int firstPage, CParameters* set, bool skipProgramCheck)
    : CMachine(bus, address),
      pages_{firstPage},
      answer_(answer),
      told_(answer != nullptr),
      set_(set),
      skipProgramCheck_(skipProgramCheck) {
  ReportTo(answer);
}

bool CMachineGetParameters::ShouldRead(const CParameter* parameter) const {
  const std::string& name = parameter->GetName();
  const bool xRegister = !name.empty() && (name[0] == 'X' || name[0] == 'x');
  const bool userRegister = EqualsNoCase(name, "R");
  // Each parameter belongs to exactly one group: names starting with X, the register R, or setup
  // for the rest. An indexed one without elements is left out, as there is nothing to ask for.
  const bool group = xRegister ? readXRegisters_ : userRegister ? readUserRegister_ : readSetup_;
  return group && (!parameter->IsIndexed() || parameter->GetIndexCount() > 0);
}

bool CMachineGetParameters::IsWanted(const CParameter* parameter) const {
  return set_->IsOnAnyPage(parameter, pages_) && parameter->HasValue() && ShouldRead(parameter);
}

int CMachineGetParameters::CountParameters() const {
  int count = 0;
  for (const CParameter* p = set_->GetFirst(); p; p = set_->GetNext(p)) {
    // An indexed parameter counts with its whole index range, to match the progress count, which
    // rises by one for each line or element received.
    if (IsWanted(p)) count += p->IsIndexed() ? p->GetIndexRange() : 1;
  }
  return count;
}

void CMachineGetParameters::Start() {
  rangeDone_ = false;
  // The detector reports success as an empty OnAnswer, so the state set here is the step that runs
  // first after it.
  state_ = skipProgramCheck_ ? kNextParameter : kCheckProgram;
  current_ = set_->GetFirst();
  count_ = 0;
  (new CMachineDetectController(Bus(), GetAddress(), this, true))->Start();
}

void CMachineGetParameters::OnParametersDeleted(CParameters* set) {
  // Other sets may be deleted while this read runs; only its own matters.
  if (set == set_) Abort();
}

bool CMachineGetParameters::OnPartAnswer(const std::string& line) {
  if (aborted_) return false;
  partText_ += line;
  // The lines of a list are counted here as they arrive, which is why ValueAnswered does not count
  // an indexed parameter again.
  ++count_;
  Progress();
  return false;
}

void CMachineGetParameters::OnAnswer(const std::string& answer, const std::string&) {
  std::string line = answer;
  // A list that came in parts ends with an empty answer; its text is what OnPartAnswer gathered.
  // The buffer is emptied so that the next empty call does not see it again.
  if (line.empty()) {
    line = partText_;
    partText_.clear();
  }
  // OnAbort only sets a flag. The object waits for the outstanding reply and ends here, without
  // touching the set and without telling the starter.
  if (aborted_) {
    delete this;
    return;
  }
  if (!TakeWholeList(line)) machinetext::ShowCollected(MessageCollector());
  Step(line);
}

// A register that did not come as a list is read element by element; the
// errors of the failed list are dropped.
bool CMachineGetParameters::TakeWholeList(const std::string& answer) {
  // An empty answer is no list either, so a register that brought nothing is also tried by
  // elements. wholeList_ is cleared so that the element answers are not tested again.
  if (!wholeList_ || IsList(answer)) return false;
  MessageCollector().clear();
  wholeList_ = false;
  state_ = kNextElement;
  return true;
}

void CMachineGetParameters::Step(const std::string& answer) {
  switch (state_) {
    case kCheckProgram: CheckProgram(); return;
    case kProgramState: ProgramStateAnswered(answer); return;
    case kHalt: SendHalt(); return;
    case kHalted:
      state_ = kNextParameter;
      TakeNextStep();
      return;
    case kNextParameter: NextParameter(); return;
    case kValue: ValueAnswered(answer); return;
    case kNextElement: NextElement(); return;
    case kElement: ElementAnswered(answer); return;
    default: Finish(); return;
  }
}

void CMachineGetParameters::CheckProgram() {
  if (Bus()->QueryProgramStatus(GetAddress(), this)) {
    state_ = kProgramState;
    return;
  }
  AskHaltOrAbort();
}

void CMachineGetParameters::AskHaltOrAbort() {
  if (machinetext::AskOkCancel(kMayHalt)) {
    state_ = kHalt;
    // This runs the halt at once and may delete the object, so nothing follows it.
    TakeNextStep();
    return;
  }
  platform::ShowMessage(kAborted);
  Fail();
}

void CMachineGetParameters::ProgramStateAnswered(const std::string& answer) {
  switch (machinetext::AfterProgramState(answer, "Parameter setup requires the program to be stopped")) {
    // Only a cancel ends the read here; the other two results choose the next state and share the
    // step below.
    case machinetext::ProgramCheck::kCancelled: Fail(); return;
    case machinetext::ProgramCheck::kGoOn: state_ = kNextParameter; break;
    case machinetext::ProgramCheck::kHaltFirst: state_ = kHalt; break;
  }
  TakeNextStep();
}

void CMachineGetParameters::SendHalt() {
  if (Bus()->Halt(GetAddress(), this)) {
    state_ = kHalted;
    return;
  }
  platform::ShowMessage("No response from controller...");
  Fail();
}

void CMachineGetParameters::NextParameter() {
  SetWantsPartAnswers(true);
  while (current_ && !IsWanted(current_)) current_ = set_->GetNext(current_);
  if (!current_) {
    state_ = kDone;
    TakeNextStep();
    return;
  }
  state_ = kValue;
  // The state and the list flag are set before the send, so that a refused command is reported as
  // stopped at this parameter.
  wholeList_ = current_->IsIndexed();
  if (wholeList_) currentIndex_ = current_->GetFirstStoredIndex();
  Send(current_->GetName());
}

void CMachineGetParameters::ValueAnswered(const std::string& answer) {
  if (!answer.empty()) {
    wholeList_ = false;
    if (!current_->IsIndexed()) ++count_;
    Progress();
    if (current_->IsIndexed()) {
      // A list goes in whole, names and indexes included, since they tell where each value
      // belongs; a single value is cut down to the text after the equals sign.
      current_->SetFromText(answer);
    } else if (current_->GetType() == CParameter::kList) {
      current_->SetInt(machinetext::IntAfterEquals(answer));
    } else {
      current_->SetFromText(linetext::ValueOf(answer));
    }
  }
  // An empty answer leaves the old value in place and the read goes on with the next parameter.
  MoveOn();
  state_ = kNextParameter;
  TakeNextStep();
}

void CMachineGetParameters::NextElement() {
  if (rangeDone_) {
    MoveOn();
    state_ = kNextParameter;
    TakeNextStep();
    return;
  }
  const int index = currentIndex_++;
  // The index has already moved on, so the flag is raised while the last element is being asked
  // for. With elements 1 to 3, asking for 3 leaves currentIndex_ at 4 and sets it; the next call
  // then moves to the next parameter.
  rangeDone_ = currentIndex_ > current_->GetLastIndex();
  state_ = kElement;
  Send(current_->GetName() + std::to_string(index));
}

void CMachineGetParameters::ElementAnswered(const std::string& answer) {
  state_ = kNextElement;
  // An empty element answer gives up the rest of this register, not the whole read.
  if (answer.empty()) {
    MoveOn();
    state_ = kNextParameter;
  } else {
    ++count_;
    Progress();
    current_->SetFromText(answer);
  }
  TakeNextStep();
}

void CMachineGetParameters::Finish() {
  SetStopped(true);
  CParmAnswer* answer = answer_.get();
  // told_ keeps whether a starter was given at all. Without one the user gets a message; with one
  // that has since gone, the read ends in silence.
  const bool told = told_;
  const int count = count_;
  delete this;
  if (!told) {
    platform::ShowMessage("Done!!!");
    return;
  }
  if (!answer) return;
  answer->OnProgress(static_cast<unsigned>(count));
  answer->OnDone();
}

void CMachineGetParameters::MoveOn() {
  // A leftover flag would make the next register skip all its elements.
  rangeDone_ = false;
  if (current_) current_ = set_->GetNext(current_);
  currentIndex_ = current_ && current_->IsIndexed() ? current_->GetFirstStoredIndex() : 0;
}

// A command the bus will not take gets no answer; the read ends there, as
// when the halt is refused.
void CMachineGetParameters::Send(const std::string& command) {
  if (Bus()->SendCommand(GetAddress(), command, this)) return;
  platform::ShowMessage("No response from controller...");
  Fail();
}

void CMachineGetParameters::Progress() {
  if (CParmAnswer* answer = answer_.get()) answer->OnProgress(static_cast<unsigned>(count_));
}

void CMachineGetParameters::Fail() {
  CParmAnswer* answer = answer_.get();
  // The list of missing values needs current_ and the set, so it is told before the delete;
  // OnFailed comes after it.
  if (answer) TellNotReceived(*answer);
  delete this;
  if (answer) answer->OnFailed();
}

// Whoever shows the values learns which of them this read did not bring:
// the one it stopped at, from its element on, and every one after it.
void CMachineGetParameters::TellNotReceived(CParmAnswer& answer) {
  // When the read fails before its first value, current_ is still the first parameter and every
  // wanted one is reported.
  for (CParameter* p = current_; p; p = set_->GetNext(p)) {
    if (!IsWanted(p)) continue;
    if (!p->IsIndexed()) {
      answer.OnNotReceived(p, 0);
      continue;
    }
    const bool stoppedInside = p == current_ && state_ == kElement;
    // currentIndex_ is one past the element asked for: if 3 got no answer it is 4, and the report
    // starts at 3. A register that failed as a list is reported from its first index.
    for (int index = stoppedInside ? currentIndex_ - 1 : p->GetFirstIndex(); index <= p->GetLastIndex(); ++index)
      answer.OnNotReceived(p, index);
  }
}

void CMachineGetParameters::OnTimeout(const std::string& command) {
  if (aborted_) {
    delete this;
    return;
  }
  // Silence here only means the program state is unknown, so the user is asked as if the query had
  // been refused.
  if (state_ == kProgramState) {
    MessageCollector().clear();
    AskHaltOrAbort();
    return;
  }
  // In kValue the whole register was asked for, so its silence is not taken as a gap in old
  // firmware and ends the read.
  if (state_ != kValue && IsOldFirmwareGap(Named(command))) {
    platform::ShowMessage("The controller firmware is an old version.\r\nThe parameter \"" + Named(command) +
                          "\" is not supported.\r\nThe other parameters will be read.");
    MessageCollector().clear();
    MoveOn();
    state_ = kNextParameter;
    TakeNextStep();
    return;
  }
  // The value or element that got no answer is named: there the read stopped.
  if (!Messages().empty()) {
    platform::ShowMessage(Messages());
  } else if ((state_ == kValue || state_ == kElement) && current_) {
    // By its name, not the line sent: that may carry the address and the checksum.
    const std::string asked = current_->GetName() + (state_ == kElement ? std::to_string(currentIndex_ - 1) : "");
    platform::ShowMessage(WithUnreadAnswer("No response from controller for: \"" + asked + "\""));
  }
  Fail();
}
