/*
 * Reads a program out of a controller step by step: state_ names the step, and OnAnswer runs it
 * when an answer comes or when GoOn calls it with empty strings. States 0 to 3 fetch a text
 * listing, 4 to 21 a binary block, first its size and then its bytes, and 22 and 23 read
 * parameters and pass the program to the view. Under a compare the result goes to the parent
 * instead, before state 22. The operation deletes itself when it ends, so callers return at once
 * after Delete, Fail or EndAborted.
 */
#include "document/CMachineGetProgram.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "document/CMachineCompareProgram.h"
#include "document/IGetProgramLines.h"
#include "document/IProgramDocument.h"
#include "document/IProgramView.h"
#include "document/IProgramWriter.h"
#include "document/ISendProgramProgress.h"
#include "document/ITransferWindows.h"
#include "document/ProgramText.h"
#include "link/CControllerBus.h"
#include "machines/CMachineDetectController.h"
#include "machines/CMachineGetParameters.h"
#include "machines/MachineText.h"
#include "parameters/CParameter.h"
#include "parameters/CParameters.h"
#include "platform/IQuestions.h"

namespace {

constexpr int kSizeAddress = 32768;
constexpr int kProgramAddress = 32800;
// The bytes "E2" of an error reply read as a count.
constexpr std::uint32_t kErrorAsCount = 0x4532;

std::string Capitals(std::string text) {
  // The cast to unsigned char is needed, as toupper is undefined for negative values other than
  // EOF.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

CMachineGetProgram::CMachineGetProgram(CControllerBus* bus, std::uint8_t address, IProgramView* view,
                                       CParameters* set)
    : CMachine(bus, address), view_(view), set_(set) {
  Start();
}

// This form has neither view nor parameter set; the parent alone decides where the result goes.
CMachineGetProgram::CMachineGetProgram(CControllerBus* bus, std::uint8_t address, CMachineCompareProgram* parent)
    : CMachine(bus, address), parent_(parent) {
  ReportTo(parent);
  Start();
}

CMachineGetProgram::~CMachineGetProgram() {
  // A parent still set here has received no result, so it is told of a failure. Paths that have
  // reported already clear parent_ first, which keeps the compare from hearing twice.
  if (CMachineCompareProgram* parent = parent_) {
    parent_ = nullptr;
    parent->OnTimeout("");
  }
  if (!aborted_ && view_ && view_->Document()) view_->Document()->OnTransferEnded();
  progress_.reset();
  lineCount_.reset();
}

bool CMachineGetProgram::IsTQx3x() {
  const std::string family = Bus()->GetFamily(GetAddress());
  return machinetext::EqualsNoCase(family, "TQW35x") || machinetext::EqualsNoCase(family, "TQN3x");
}

void CMachineGetProgram::Start() {
  state_ = 0;
  linesReceived_ = 0;
  listing_.clear();
  const std::string family = Bus()->GetFamily(GetAddress());
  if (machinetext::EqualsNoCase(family, "KDV2xx")) lineCount_ = TransferWindows().OpenLineCount();
  if (family.empty()) {
    // An unknown family is detected first, because it decides between listing and binary block.
    // state_ is still 0, so an answer passed on from there begins the sequence.
    auto* guard = new CMachineDetectController(Bus(), GetAddress(), static_cast<CMachine*>(this), true);
    guard->Start();
    return;
  }
  GoOn();
}

void CMachineGetProgram::EndAborted() {
  // Only the progress window's keys abort while the document stays: the
  // failure that may have come meanwhile goes unsaid, so the stop is said.
  if (view_)
    platform::ShowMessage(programtext::StoppedTransferText(ControllerHolds::kFormerProgramKept), "Velantro32",
                          platform::Icon::Warning);
  Delete();
}

void CMachineGetProgram::Fail(const std::string& message) {
  platform::ShowMessage(message);
  Delete();
}

void CMachineGetProgram::Send(int next, const std::string& command) {
  // Set before the command goes out, so that whatever comes back meets the step meant for it.
  state_ = next;
  if (Bus()->SendCommand(GetAddress(), command, this)) return;
  Fail("Could not get program, since the controller did not respond.");
}

void CMachineGetProgram::OnAnswer(const std::string& answer, const std::string& value) {
  if (aborted_) {
    EndAborted();
    return;
  }
  switch (state_) {
    case 0:
      QueryProgramState();
      return;
    case 1:
      AskProgramState(answer);
      return;
    case 2:
      ListProgram();
      return;
    case 3:
      ListingEnds(answer);
      return;
    case 22:
      ChooseParameters();
      return;
    case 23:
      Import();
      return;
    default:
      BinaryStep(answer, value);
      return;
  }
}

// When the bus refuses, the state goes back to 0 and OnTick tries again, so a busy bus delays the
// read but does not end it.
void CMachineGetProgram::QueryProgramState() {
  state_ = 1;
  retryPending_ = false;
  if (Bus()->QueryProgramStatus(GetAddress(), this)) return;
  // Refused while the bus scans or another operation holds the controller.
  state_ = 0;
  retryPending_ = true;
}

// A stopped controller goes straight on to state 2 or 4. A running one is halted only after the
// user agrees, and the answer to the halt then runs that same state.
void CMachineGetProgram::AskProgramState(const std::string& answer) {
  const int next = IsTQx3x() ? 4 : 2;
  if (!machinetext::SaysProgramRuns(answer)) {
    state_ = next;
    GoOn();
    return;
  }
  if (!programtext::AskYesNo("Program running\r\nOK to stop program?")) {
    Delete();
    return;
  }
  state_ = next;
  if (Bus()->Halt(GetAddress(), this)) return;
  Fail("Error stopping controller");
}

void CMachineGetProgram::ListProgram() {
  state_ = 3;
  // Switched on before the request, so that the first line is not missed, and off again on refusal
  // and at the end of the listing.
  SetWantsPartAnswers(true);
  if (Bus()->GetProgram(GetAddress(), this)) return;
  SetWantsPartAnswers(false);
  Fail("Couldn't get program...");
}

bool CMachineGetProgram::OnPartAnswer(const std::string& line) {
  listing_ += line;
  ++linesReceived_;
  if (lineCount_) lineCount_->SetLine(linesReceived_);
  return false;
}

void CMachineGetProgram::ListingEnds(const std::string& answer) {
  SetWantsPartAnswers(false);
  lineCount_.reset();
  listing_ += answer;
  // Cuts off the end sign and one more character. With a sign of one character, a listing of 10
  // keeps 8; the minimum prevents an underflow when the listing is shorter than the cut.
  const std::size_t cut = std::min(listing_.size(), Bus()->EndProgramSign(GetAddress()).size() + 1);
  listing_.erase(listing_.size() - cut);
  listing_ = programtext::WithLineFeeds(listing_);
  if (CMachineCompareProgram* parent = parent_) {
    // Cleared so that the destructor reports no failure. The listing is copied out because Delete
    // destroys the member before the parent gets it.
    parent_ = nullptr;
    const std::string listing = listing_;
    Delete();
    parent->OnAnswer(listing, "");
    return;
  }
  state_ = 22;
  GoOn();
}

void CMachineGetProgram::BinaryStep(const std::string& answer, const std::string& value) {
  switch (state_) {
    case 4:
      Send(5, "RX31");
      return;
    case 5:
    case 9:
    case 11:
    case 13:
    case 17:
    case 19:
      // Only the arrival of these answers matters, not their text: 5 becomes 6, and that step runs
      // within the same call.
      ++state_;
      GoOn();
      return;
    case 6:
      OpenProgress();
      Send(7, "BAUD");
      return;
    case 7:
      if (!programtext::IsBaudCode(value)) {
        RefuseAnswer(answer, "BAUD");
        return;
      }
      AskBaud(value);
      return;
    case 10:
      SetSizeAddress();
      return;
    case 12:
      // The size is fetched like the program later on: start address in RX31, number of bytes in
      // RX32, then MR1=4. Here it is a block of two bytes.
      Send(13, "RX32=2");
      return;
    case 14:
      Send(15, "MR1=4");
      return;
    case 15:
      CheckCount(answer);
      return;
    case 16:
      Send(17, "RX31=" + std::to_string(kProgramAddress));
      return;
    case 18:
      // programSize_ has passed its checksum in CheckCount by now.
      Send(19, "RX32=" + std::to_string(programSize_));
      return;
    case 20:
      // An empty program comes without a block; its sum is 0.
      checksum_ = 0;
      Send(21, "MR1=4");
      return;
    case 21:
      CheckProgram(answer);
      return;
    default:
      return;
  }
}

void CMachineGetProgram::OpenProgress() {
  progress_ = TransferWindows().OpenProgress(this);
  progress_->SetCaption(true);
  progress_->DisableAbort(true);
}

// A negative code ends the operation, a positive one is set as the new rate, and 0 skips the
// command and goes on at state 10.
void CMachineGetProgram::AskBaud(const std::string& value) {
  const int code = programtext::EightBitBaudCode(value);
  if (code < 0) {
    Delete();
    return;
  }
  if (code > 0) {
    Send(9, "BAUD=" + std::to_string(code));
    return;
  }
  state_ = 10;
  GoOn();
}

// Same pattern as QueryProgramState: a refusal restores the state and leaves the repeat to OnTick.
void CMachineGetProgram::SetSizeAddress() {
  retryPending_ = false;
  state_ = 11;
  if (Bus()->SendCommand(GetAddress(), "RX31=" + std::to_string(kSizeAddress), this)) return;
  // Refused while the bus finds the controller again after the baud change.
  state_ = 10;
  retryPending_ = true;
}

void CMachineGetProgram::OnParametersDeleted(CParameters* set) {
  if (set != set_) return;
  // Before a read has begun this is enough, as ChooseParameters goes straight on to the import
  // without a set.
  set_ = nullptr;
  if (!read_) return;
  // The read stops unheard; the next tick takes the program in.
  read_->Abort();
  read_.reset();
  state_ = 23;
  retryPending_ = true;
}

void CMachineGetProgram::OnTick() {
  if (!retryPending_) return;
  // While a retry is pending no answer is due that could notice the abort, so the tick has to end
  // the operation.
  if (aborted_) {
    EndAborted();
    return;
  }
  GoOn();
}

void CMachineGetProgram::CheckCount(const std::string& answer) {
  // Tested before the checksum, so that an error reply gets its own message: "E" and "2" are 0x45
  // and 0x32, read as a size of 17714.
  if (programSize_ == kErrorAsCount) {
    Fail("Controller firmware does not support binary program retrieval!\r\n");
    return;
  }
  const std::string digits = programtext::SumDigits(Capitals(answer), "CHS=");
  if (!programtext::SumMatches(digits, checksum_)) {
    Fail("Checksum error:\r\nProgram Size: " + std::to_string(programSize_) + "\r\nCHS: " + digits);
    return;
  }
  state_ = 16;
  GoOn();
}

void CMachineGetProgram::CheckProgram(const std::string& answer) {
  if (progress_) progress_->SetProgramProgress(100);
  const std::string digits = programtext::SumDigits(Capitals(answer), "CHS=");
  if (!programtext::SumMatches(digits, checksum_)) {
    // A block with a wrong sum is dropped whole; no part of it reaches the view or the compare.
    data_.clear();
    Fail("Checksum error during get program\r\nReceived: " + digits + "\r\nCalculated: " + std::to_string(checksum_));
    return;
  }
  binary_ = true;
  if (CMachineCompareProgram* parent = parent_) {
    progress_.reset();
    parent_ = nullptr;
    // Moved into locals, because Delete destroys the members and the parent is called only
    // afterwards.
    std::vector<std::uint8_t> data = std::move(data_);
    const std::uint32_t size = programSize_;
    Delete();
    parent->CompareBinary(size, std::move(data));
    return;
  }
  state_ = 22;
  GoOn();
}

// Has to run before the answer that follows the block, since CheckCount and CheckProgram compare
// with the sum left here. The state tells which block it is.
void CMachineGetProgram::OnBinaryData(std::vector<std::uint8_t> data) {
  checksum_ = 0;
  for (const std::uint8_t byte : data) checksum_ += byte;
  if (state_ == 15) {
    const std::uint32_t high = data.size() > 0 ? data[0] : 0;
    const std::uint32_t low = data.size() > 1 ? data[1] : 0;
    // High byte first: the bytes 1 and 44 give a size of 300 and a checksum of 45. Missing bytes
    // count as 0.
    programSize_ = high * 256 + low;
  } else if (state_ == 21) {
    data_ = std::move(data);
  }
}

void CMachineGetProgram::OnReceiveProgress(unsigned bytesRemaining) {
  // The size is still 0 while its own two bytes arrive; this skips them and avoids a division by
  // zero.
  if (!progress_ || programSize_ == 0) return;
  // Capped so that the unsigned subtraction cannot wrap. With 75 of 300 bytes remaining the window
  // shows 75 percent.
  const std::uint32_t remaining = std::min<std::uint32_t>(bytesRemaining, programSize_);
  progress_->SetProgramProgress(static_cast<int>((programSize_ - remaining) * 100 / programSize_));
}

void CMachineGetProgram::ChooseParameters() {
  // Set first, because each way on leads to Import: no set, a declined choice, or the end of the
  // read through OnDone.
  state_ = 23;
  if (!set_) {
    GoOn();
    return;
  }
  const std::array<std::uint8_t, 3> available = Bus()->GetTransferOptions(GetAddress());
  const CParameter* registers = set_->Find("R");
  const int highest = registers ? registers->GetLastIndex() : 0;
  const ITransferWindows::TransferChoiceSetup setup = programtext::ChoiceSetup(available, false, highest);
  ITransferWindows::TransferChoice choice;
  // Declining the choice gives up only the parameters; the program is still imported.
  if (!TransferWindows().AskTransferChoice(setup, choice) || !choice.Any()) {
    GoOn();
    return;
  }
  auto* read = new CMachineGetParameters(Bus(), GetAddress(), this, 0, set_, true);
  read_ = read;
  if (!choice.userRegisters) read->ExcludeUserRegisters();
  if (!choice.xRegisters) read->ExcludeXRegisters();
  if (!choice.setup) read->ExcludeSetup();
  // Counted after the exclusions, so that the percentage refers to the parameters really read. A
  // negative count becomes 0, which OnProgress ignores.
  parameterSteps_ = static_cast<unsigned>(std::max(read->CountParameters(), 0));
  read->Start();
  // A binary read still has its window open. After a listing one is opened now, with the program
  // part shown as complete.
  if (progress_) return;
  OpenProgress();
  progress_->SetProgramProgress(100);
}

void CMachineGetProgram::OnAbort() {
  // Without a parameter read the flag alone is set, and the next answer, tick or timeout ends the
  // operation.
  aborted_ = true;
  // An aborted read ends without a report: nothing would wake this operation.
  if (read_) EndAborted();
}

void CMachineGetProgram::OnProgress(unsigned done) {
  if (!progress_ || parameterSteps_ == 0) return;
  // 3 of 12 steps give 25 percent.
  progress_->SetParameterProgress(static_cast<int>(done * 100u / parameterSteps_));
}

void CMachineGetProgram::Import() {
  progress_.reset();
  if (view_) {
    if (binary_) {
      view_->SetBinaryProgram(std::move(data_));
    } else {
      view_->ImportControllerProgram(listing_);
    }
  }
  TransferWindows().ShowProgramNotice("Program read");
  Delete();
}

void CMachineGetProgram::OnTimeout(const std::string& command) {
  if (aborted_) {
    EndAborted();
    return;
  }
  // Silence after the baud change is no failure: the sequence goes on with state 10, which repeats
  // its command until the bus accepts it.
  if (state_ == 9) {
    state_ = 10;
    GoOn();
    return;
  }
  // No answer to the very first RX31 is taken as missing support for binary reading. In states 0
  // and 2 the end comes without a message from here.
  if (state_ == 5) {
    platform::ShowMessage("Controller firmware does not support binary program retrieval");
  } else if (state_ != 0 && state_ != 2) {
    // Taken by reference, so that clearing it empties the collector itself and old messages do not
    // turn up in a later report.
    std::string& collector = MessageCollector();
    if (collector.empty()) {
      platform::ShowMessage("Could not get program, since the controller did not respond.");
    } else {
      platform::ShowMessage("Could not get program...\r\n\r\n" + collector);
      collector.clear();
    }
  }
  if (CMachineCompareProgram* parent = parent_) {
    // Cleared before the call, or the destructor would report the same failure again.
    parent_ = nullptr;
    parent->OnTimeout(command);
  }
  Delete();
}
