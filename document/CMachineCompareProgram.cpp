/*
 * Runs a compare as a chain of states. OnAnswer is both the callback for answers and
 * sub-operations and, through GoOn with empty strings, the way to run the next state at once. In
 * between, the controller may hold a program that is not its own, so the state and the running
 * send together tell what a stop would leave there. The object deletes itself when it is done, so
 * no member may be touched after Delete or End.
 */
#include "document/CMachineCompareProgram.h"

#include "document/CMachineGetProgram.h"
#include "document/CMachineSendProgram.h"
#include "document/CParseProgram.h"
#include "document/IProgramDocument.h"
#include "document/IProgramView.h"
#include "document/ProgramText.h"
#include "link/CControllerBus.h"
#include "machines/MachineText.h"
#include "platform/IQuestions.h"

CMachineCompareProgram::CMachineCompareProgram(CControllerBus* bus, std::uint8_t address, IProgramDocument* document)
    : CMachine(bus, address), document_(document) {}

void CMachineCompareProgram::Start() {
  IProgramView* view = document_->View();
  if (view->IsBinaryProgram()) {
    state_ = kGetBinary;
    GoOn();
    return;
  }
  CParseProgram parsed(view->EditorText());
  program_ = parsed.GetProgram();
  view->SetLineMap(parsed.GetLineList());
  const std::string family = Bus()->GetFamily(GetAddress());
  // These two families compare by themselves on "COMP", so their former program is not read first
  // and cannot be offered back later.
  tqx3x_ = machinetext::EqualsNoCase(family, "TQN3x") || machinetext::EqualsNoCase(family, "TQW35x");
  state_ = tqx3x_ ? kSendDocument : kGetFormer;
  GoOn();
}

// No pointer is kept: the get starts itself and reports a listing to OnAnswer, a binary block to
// CompareBinary and a failure to OnTimeout.
void CMachineCompareProgram::StartGet() { new CMachineGetProgram(Bus(), GetAddress(), this); }

void CMachineCompareProgram::StartSend(const std::string& program) {
  auto* send = new CMachineSendProgram(Bus(), GetAddress(), program, this);
  // Noted before Start, so that questions about a stop can reach the send from its first step on.
  send_ = send;
  send->Start();
}

ProgramChange CMachineCompareProgram::ProgramChangeNow() const {
  const CMachineSendProgram* send = send_.get();
  return send ? send->ProgramChangeNow() : ProgramChange::kNone;
}

// A recorded stop outranks the running send, and the send outranks the state. With no send
// running, kAwaitFormer gives the former program and kAwaitReadBack the document's.
ControllerHolds CMachineCompareProgram::HoldsIfStoppedNow() const {
  if (stoppedWith_) return *stoppedWith_;
  if (const CMachineSendProgram* send = send_.get()) return Through(send->HoldsIfStoppedNow());
  switch (state_) {
    case kAwaitReadBack:
    case kSendFormerBack:
    case kAwaitCompareAnswer:
      // Between the sends, and a TQx3x after its one.
      return ControllerHolds::kDocumentProgram;
    default:
      return ControllerHolds::kFormerProgram;
  }
}

// The second send takes the document's program for the "former" one and the former for the
// "document's", so its report is swapped: part of the document's program becomes part of the
// former. The last three cases all mean that the former program is back or was never lost.
ControllerHolds CMachineCompareProgram::Through(ControllerHolds sendLeaves) const {
  if (state_ != kAwaitFormerSentBack) return sendLeaves;
  // The second send writes the former program over the document's.
  switch (sendLeaves) {
    case ControllerHolds::kFormerProgram:
      return ControllerHolds::kDocumentProgram;
    case ControllerHolds::kPartOfDocumentProgram:
      return ControllerHolds::kPartOfFormerProgram;
    case ControllerHolds::kDocumentProgram:
    case ControllerHolds::kPartOfFormerProgram:
    case ControllerHolds::kFormerProgramKept:
      break;
  }
  return ControllerHolds::kFormerProgram;
}

// Null when there is nothing to rescue or no listing to offer. Otherwise it points into this
// object and is valid only as long as the operation lives.
const std::string* CMachineCompareProgram::FormerProgramAtRisk() const {
  if (tqx3x_ || firstListing_.empty()) return nullptr;
  return HoldsIfStoppedNow() == ControllerHolds::kFormerProgram ? nullptr : &firstListing_;
}

void CMachineCompareProgram::NoteStop() {
  // The first stop counts: a timeout that follows an abort must not replace what was found while
  // the send still stood.
  if (!stoppedWith_) stoppedWith_ = HoldsIfStoppedNow();
}

void CMachineCompareProgram::OnAbort() {
  // Before the send it aborts moves on.
  NoteStop();
  aborted_ = true;
}

// Also reached from the destructor of a get that ended without handing over a result.
void CMachineCompareProgram::OnTimeout(const std::string&) {
  // A send that failed tells this while it still stands.
  NoteStop();
  End();
}

void CMachineCompareProgram::OnAnswer(const std::string& answer, const std::string&) {
  // Checked before the state, so an aborted compare starts no further transfer.
  if (aborted_) {
    // A close has said what the controller holds.
    if (document_) platform::ShowMessage("Compare Aborted...");
    End();
    return;
  }
  switch (state_) {
    case kGetFormer:
      state_ = kAwaitFormer;
      StartGet();
      return;
    case kAwaitDocumentSent:
      state_ = kAwaitReadBack;
      StartGet();
      return;
    case kGetBinary:
      state_ = kAwaitBinary;
      StartGet();
      return;
    case kAwaitFormer:
      // Kept to the end: it is one side of the comparison, the source for the second send and the
      // text offered after a failure.
      firstListing_ = answer;
      state_ = kSendDocument;
      GoOn();
      return;
    case kSendDocument:
      state_ = tqx3x_ ? kAwaitTQx3xSent : kAwaitDocumentSent;
      StartSend(program_);
      return;
    case kAwaitReadBack:
      // From here on program_ is the controller's own listing of the document's program, so
      // ShowCompareResult gets two texts listed by the same controller.
      program_ = answer;
      state_ = kSendFormerBack;
      GoOn();
      return;
    case kSendFormerBack: {
      // Set before the send starts, because Through tells the second send from the first by this
      // state.
      state_ = kAwaitFormerSentBack;
      // Puts the controller's former program back.
      CParseProgram parsed(firstListing_);
      StartSend(parsed.GetProgram());
      return;
    }
    case kAwaitFormerSentBack:
      document_->ShowCompareResult(firstListing_, program_);
      Delete();
      return;
    case kAwaitTQx3xSent:
      AskCompare();
      return;
    case kAwaitCompareAnswer:
      CompareAnswered(answer);
      return;
    // kAwaitBinary lands here too: its result comes through CompareBinary, not as an answer.
    default:
      Delete();
      return;
  }
}

void CMachineCompareProgram::End() {
  // Only this operation may still have the program the controller held before;
  // a closed document has offered it already, or said what is left.
  if (!document_) {
    Delete();
    return;
  }
  // The offer comes first, and the plain text about what is left is shown only when there is
  // nothing to offer. Delete comes last, since the offer still reads firstListing_.
  if (FormerProgramAtRisk()) {
    OfferFormerProgram(HoldsIfStoppedNow());
  } else if (const std::string left = programtext::StoppedTransferText(HoldsIfStoppedNow()); !left.empty()) {
    platform::ShowMessage(left, "Velantro32", platform::Icon::Warning);
  }
  Delete();
}

void CMachineCompareProgram::OfferFormerProgram(ControllerHolds holds) {
  const platform::Answer answer = platform::Questions().Ask(
      programtext::FormerProgramOffer(holds), "Velantro32", platform::Buttons::YesNo, platform::Icon::Warning);
  if (answer == platform::Answer::Yes) document_->OpenControllerListing(firstListing_);
}

void CMachineCompareProgram::AskCompare() {
  state_ = kAwaitCompareAnswer;
  if (Bus()->SendCommand(GetAddress(), "COMP", this)) return;
  Delete();
}

void CMachineCompareProgram::CompareAnswered(const std::string& answer) {
  const std::string model = Bus()->GetModel(GetAddress());
  if (machinetext::EqualsNoCase(answer, "Y\r")) {
    platform::ShowMessage(model + " and Velantro 32 programs are identical");
    Delete();
    return;
  }
  // An answer other than "Y" and a carriage return is read as naming the first differing line
  // after an equals sign.
  const int line = machinetext::IntAfterEquals(answer);
  IProgramView* view = document_->View();
  view->HighlightControllerLine(line, false);
  // A line the document does not have means that the controller's program goes on beyond it.
  if (view->HasControllerLine(line)) {
    platform::ShowMessage("Warning: " + model +
                          " and Velantro 32 programs are NOT identical\r\nFirst difference has been highlighted!");
  } else {
    platform::ShowMessage("Warning: " + model + " program is longer than the Velantro 32 program!");
  }
  Delete();
}

void CMachineCompareProgram::CompareBinary(std::uint32_t size, std::vector<std::uint8_t> data) {
  if (aborted_ || !document_) {
    if (aborted_) platform::ShowMessage("Compare Aborted...");
    Delete();
    return;
  }
  const std::vector<std::uint8_t>& own = document_->View()->GetBinaryData();
  // Both the announced size and the bytes that came must fit, before the contents are compared.
  if (size != own.size() || data.size() != own.size()) {
    platform::ShowMessage("Program sizes mismatch:\r\n Controller program size: " + std::to_string(size) +
                          "\r\nVelantro 32 program size " + std::to_string(own.size()));
  } else if (data == own) {
    platform::ShowMessage(Bus()->GetModel(GetAddress()) + " and Velantro 32 programs are identical");
  } else {
    platform::ShowMessage("Binary program mismatch!");
  }
  Delete();
}
