/*
 * Sends an empty command line and takes an answer as proof of a controller only if the bus then
 * knows its model. While the bus refuses the line, state_ stays 0 and OnTick sends it again. The
 * result goes to whichever of parent or starter was given: a parent gets an empty OnAnswer or
 * OnTimeout, which drives its own state machine, and a starter gets OnDone or OnFailed.
 */
#include "machines/CMachineDetectController.h"

#include "link/CControllerBus.h"
#include "machines/CParmAnswer.h"
#include "platform/IQuestions.h"

CMachineDetectController::CMachineDetectController(CControllerBus* bus, std::uint8_t address, CMachine* parent,
                                                   bool showMessage)
    : CMachine(bus, address), parent_(parent), showMessage_(showMessage) {
  ReportTo(parent);
}

CMachineDetectController::CMachineDetectController(CControllerBus* bus, std::uint8_t address, CParmAnswer* starter,
                                                   bool showMessage)
    : CMachine(bus, address), starter_(starter), showMessage_(showMessage) {
  ReportTo(starter);
}

void CMachineDetectController::Start() {
  state_ = 0;
  retryPending_ = false;
  SendProbe();
}

void CMachineDetectController::SendProbe() {
  if (Bus()->SendCommand(GetAddress(), "", this)) {
    state_ = 1;
    retryPending_ = false;
    return;
  }
  // A scan runs or another operation holds the controller: try each tick.
  retryPending_ = true;
}

void CMachineDetectController::OnTick() {
  if (retryPending_ && state_ == 0) SendProbe();
}

void CMachineDetectController::OnAnswer(const std::string&, const std::string&) {
  if (state_ != 1) return;
  // An answer that left the bus without a model name counts as no controller.
  if (Bus()->GetModel(GetAddress()).empty()) {
    Fail();
    return;
  }
  state_ = 2;
  Succeed();
}

void CMachineDetectController::OnTimeout(const std::string&) { Fail(); }

void CMachineDetectController::Succeed() {
  // Both pointers are read before the delete, and the callbacks come last, when this operation is
  // already gone.
  CMachine* parent = parent_.get();
  CParmAnswer* starter = starter_.get();
  delete this;
  if (parent) parent->OnAnswer("", "");
  if (starter) starter->OnDone();
}

void CMachineDetectController::Fail() {
  // The message needs the address, so it is shown while the object still exists.
  if (showMessage_) platform::ShowMessage("No controller detected at address " + std::to_string(GetAddress()));
  CMachine* parent = parent_.get();
  CParmAnswer* starter = starter_.get();
  delete this;
  if (parent) parent->OnTimeout("");
  if (starter) starter->OnFailed();
}
