/*
 * Runs three steps in a row: detect the controller, halt it, then ask for the line where it
 * stopped and mark that line in the view. state_ counts the steps, and each success arrives in
 * OnAnswer, which starts the next. End is the single way out; it deletes the object, so callers
 * return right after it.
 */
#include "machines/CMachineHalt.h"

#include <climits>
#include <optional>

#include "link/CControllerBus.h"
#include "machines/CControllerLineView.h"
#include "machines/CMachineDetectController.h"
#include "parameters/ParameterText.h"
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
      // The state moves on before the send, so that a timeout names the step that was waiting.
      state_ = 1;
      if (!Bus()->Halt(GetAddress(), this)) End("Couldn't Halt the controller");
      return;
    case 1:
      state_ = 2;
      if (!Bus()->QueryLine(GetAddress(), this)) End("Couldn't Trace what line the Halt command was issued");
      return;
    default:
      // Cut to 32 bits, or read from no number, it would mark another line.
      const std::optional<int> line = parametertext::WholeNumber(value, 0, INT_MAX);
      // Without a view or a valid line number the halt still counts as done; only the marking is
      // left out.
      if (view_ && line) view_->HighlightControllerLine(*line, false);
      End("");
  }
}

void CMachineHalt::OnTimeout(const std::string&) {
  if (state_ == 1) End("Halt timeout while Halting (Halt)...");
  else if (state_ == 2) End("Halt timeout while Halting (Trace)...");
  else End("");
}
