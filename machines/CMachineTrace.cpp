/*
 * Cycles, after a detection in state_ 0, between state_ 1, where OnTick may ask for the current
 * line, and state_ 2, where the report is awaited. OnAnswer moves the highlight and goes back to
 * state_ 1. A timeout, a refused query or an answer of another kind stops the cycle until Start is
 * called again; the object does not delete itself.
 */
#include "machines/CMachineTrace.h"

#include <climits>
#include <optional>

#include "link/CControllerBus.h"
#include "machines/CControllerLineView.h"
#include "machines/CMachineDetectController.h"
#include "parameters/ParameterText.h"
#include "platform/IClock.h"
#include "platform/IQuestions.h"

namespace {

constexpr std::uint64_t kQueryMs = 200;

}  // namespace

CMachineTrace::CMachineTrace(CControllerBus* bus, std::uint8_t address, CControllerLineView* view)
    : CMachine(bus, address), view_(view), lastQuery_(platform::Clock().TickMs()) {
  SetStopped(true);
}

void CMachineTrace::Start() {
  state_ = 0;
  stopRequested_ = false;
  SetStopped(false);
  (new CMachineDetectController(Bus(), GetAddress(), this, true))->Start();
}

bool CMachineTrace::OnPartAnswer(const std::string&) {
  platform::ShowMessage("PartAnswer occured!!! Should NOT have happened!!!");
  return false;
}

void CMachineTrace::ShowCollected(const char* heading) {
  if (Messages().empty()) return;
  platform::ShowMessage(heading + Messages());
  MessageCollector().clear();
}

void CMachineTrace::OnTick() {
  if (IsStopped() || state_ != 1) return;
  const std::uint64_t now = platform::Clock().TickMs();
  // More than 200 ms must have passed: with lastQuery_ at 1000, a tick at 1200 is skipped and one
  // at 1201 asks.
  if (now - lastQuery_ <= kQueryMs) return;
  lastQuery_ = now;
  AskLine();
}

void CMachineTrace::AskLine() {
  // Set before the query, so that ticks send no second one while the first is open.
  state_ = 2;
  if (!Bus()->QueryLine(GetAddress(), this)) SetStopped(true);
}

void CMachineTrace::OnAnswer(const std::string& answer, const std::string& value) {
  ShowCollected("Errors occured during tracing (Answer):\r\n");
  if (state_ == 0) {
    state_ = 1;
    return;
  }
  if (state_ != 2) return;
  // Only an answer that is a line report moves the highlight.
  if (answer.rfind("LINE=", 0) != 0) {
    SetStopped(true);
    platform::ShowMessage("Error: Trace at address " + std::to_string(GetAddress()) + " received: '" + answer +
                          "'\r\nTrace stopped\r\nPlease remove any 'PRINT255.0.xxx' commands.");
    return;
  }
  state_ = 1;
  // An abort takes effect here, once the open query is answered, and the line just reported is no
  // longer highlighted.
  if (stopRequested_) {
    SetStopped(true);
    stopRequested_ = false;
    return;
  }
  // Cut to 32 bits, or read from no number, it would mark another line.
  const std::optional<int> line = parametertext::WholeNumber(value, 0, INT_MAX);
  // Without a view or a usable number the highlight stays where it is and the trace goes on.
  if (view_ && line) view_->HighlightControllerLine(*line, false);
}

void CMachineTrace::OnTimeout(const std::string&) {
  ShowCollected("Errors occured during tracing:\r\n");
  SetStopped(true);
}
