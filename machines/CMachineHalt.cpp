#include "machines/CMachineHalt.h"

#include <cstdlib>

#include "link/CControllerBus.h"
#include "machines/CControllerLineView.h"
#include "machines/CMachineDetectController.h"
#include "platform/IQuestions.h"

CMachineHalt::CMachineHalt(CControllerBus* bus, std::uint8_t address, CControllerLineView* view)
    : CMachine(bus, address), view_(view) {}

void CMachineHalt::Start() {
  state_ = 0;
  (new CMachineDetectController(Bus(), GetAddress(), this, true))->Start();
}

bool CMachineHalt::OnPartAnswer(const std::string&) {
  platform::ShowMessage("PartAnswer occured!!! Should NOT have happened!!!");
  return false;
}

void CMachineHalt::End(const std::string& message) {
  if (!message.empty()) platform::ShowMessage(message);
  delete this;
}

void CMachineHalt::OnAnswer(const std::string&, const std::string& value) {
  switch (state_) {
    case 0:
      state_ = 1;
      if (!Bus()->Halt(GetAddress(), this)) End("Couldn't Halt the controller");
      return;
    case 1:
      state_ = 2;
      if (!Bus()->QueryLine(GetAddress(), this)) End("Couldn't Trace what line the Halt command was issued");
      return;
    default:
      if (view_) view_->HighlightControllerLine(std::atoi(value.c_str()), false);
      End("");
  }
}

void CMachineHalt::OnTimeout(const std::string&) {
  if (state_ == 1) End("Halt timeout while Halting (Halt)...");
  else if (state_ == 2) End("Halt timeout while Halting (Trace)...");
  else End("");
}
