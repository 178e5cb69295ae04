#include "document/CMachineCompareProgram.h"

#include "document/CMachineGetProgram.h"
#include "document/CMachineSendProgram.h"
#include "document/CParseProgram.h"
#include "document/IProgramDocument.h"
#include "document/IProgramView.h"
#include "link/CControllerBus.h"
#include "machines/MachineText.h"
#include "platform/IQuestions.h"

CMachineCompareProgram::CMachineCompareProgram(CControllerBus* bus, std::uint8_t address, IProgramDocument* document)
    : CMachine(bus, address), document_(document) {}

void CMachineCompareProgram::Start() {
  IProgramView* view = document_->View();
  if (view->IsBinaryProgram()) {
    state_ = 9;
    GoOn();
    return;
  }
  CParseProgram parsed(view->EditorText());
  program_ = parsed.GetProgram();
  view->SetLineMap(parsed.GetLineList());
  const std::string family = Bus()->GetFamily(GetAddress());
  tqx3x_ = machinetext::EqualsNoCase(family, "TQN3x") || machinetext::EqualsNoCase(family, "TQW35x");
  state_ = tqx3x_ ? 2 : 0;
  GoOn();
}

void CMachineCompareProgram::StartGet() { new CMachineGetProgram(Bus(), GetAddress(), this); }

void CMachineCompareProgram::StartSend(const std::string& program) {
  auto* send = new CMachineSendProgram(Bus(), GetAddress(), program, this);
  send->Start();
}

void CMachineCompareProgram::OnAnswer(const std::string& answer, const std::string&) {
  if (aborted_) {
    platform::ShowMessage("Compare Aborted...");
    End();
    return;
  }
  switch (state_) {
    case 0:
    case 3:
    case 9:
      ++state_;
      StartGet();
      return;
    case 1:
      firstListing_ = answer;
      state_ = 2;
      GoOn();
      return;
    case 2:
      state_ = tqx3x_ ? 7 : 3;
      StartSend(program_);
      return;
    case 4:
      program_ = answer;
      state_ = 5;
      GoOn();
      return;
    case 5: {
      state_ = 6;
      // Puts the controller's former program back.
      CParseProgram parsed(firstListing_);
      StartSend(parsed.GetProgram());
      return;
    }
    case 6:
      document_->ShowCompareResult(firstListing_, program_);
      Delete();
      return;
    case 7:
      AskCompare();
      return;
    case 8:
      CompareAnswered(answer);
      return;
    default:
      Delete();
      return;
  }
}

void CMachineCompareProgram::End() {
  // Between the two sends a KDV2x holds the document's program, and only this
  // operation still has the one it held before. A first send that failed
  // without an abort never reached program mode.
  const bool documentProgramIn = (state_ == 3 && aborted_) || (state_ >= 4 && state_ <= 6);
  const bool formerProgramLost = !tqx3x_ && documentProgramIn && !firstListing_.empty();
  if (formerProgramLost) OfferFormerProgram();
  Delete();
}

void CMachineCompareProgram::OfferFormerProgram() {
  const std::string lost = "The controller now holds the Velantro 32 program; its former program was not sent back.";
  if (!document_) {
    platform::ShowMessage(lost, "Velantro32", platform::Icon::Warning);
    return;
  }
  const platform::Answer answer = platform::Questions().Ask(
      lost + "\r\nOpen the controller's former program in a new document?", "Velantro32", platform::Buttons::YesNo,
      platform::Icon::Warning);
  if (answer == platform::Answer::Yes) document_->OpenControllerListing(firstListing_);
}

void CMachineCompareProgram::AskCompare() {
  state_ = 8;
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
  const int line = machinetext::IntAfterEquals(answer);
  IProgramView* view = document_->View();
  view->HighlightControllerLine(line, false);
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
