/*
 * Lets a wrapped operation start only when the controller is in position mode, offering to switch
 * it if it is not. Start runs a detection first; its answer leads to the mode query in state 1,
 * and a differing mode leads, after a Yes, to the mode change in state 3. Each way out deletes
 * this object, so callers must return at once.
 */
#include "machines/CMachineCheckPositionMode.h"

#include <climits>
#include <optional>

#include "link/CControllerBus.h"
#include "machines/CMachineDetectController.h"
#include "parameters/ParameterText.h"
#include "platform/IQuestions.h"

CMachineCheckPositionMode::CMachineCheckPositionMode(CControllerBus* bus, std::uint8_t address, CMachine* wrapped)
    : CMachine(bus, address), wrapped_(wrapped) {}

// The wrapped operation is owned here until StartWrapped hands it over; after a refusal or
// time-out it is deleted without having started.
CMachineCheckPositionMode::~CMachineCheckPositionMode() { delete wrapped_; }

void CMachineCheckPositionMode::Start() {
  state_ = 0;
  (new CMachineDetectController(Bus(), GetAddress(), this, true))->Start();
}

void CMachineCheckPositionMode::StartWrapped() {
  CMachine* wrapped = wrapped_;
  // Cleared so that the destructor spares it. Deleting this object before the start also gives up
  // its locks on the bus first.
  wrapped_ = nullptr;
  delete this;
  wrapped->Start();
}

void CMachineCheckPositionMode::OnAnswer(const std::string& line, const std::string& value) {
  switch (state_) {
    case 0:
      state_ = 1;
      if (!Bus()->QueryMode(GetAddress(), this)) OnTimeout("");
      return;
    case 1: {
      const int position = Bus()->GetPositionMode(GetAddress());
      // Cut to 32 bits, or read from no number, another mode could pass.
      const std::optional<int> mode = parametertext::WholeNumber(value, INT_MIN, INT_MAX);
      // The refused line becomes an error message, which OnTimeout shows before it deletes this
      // object.
      if (!mode) {
        RefuseAnswer(line, "MO");
        return;
      }
      if (*mode == position) {
        StartWrapped();
        return;
      }
      const auto answer = platform::Questions().Ask("Controller is not in possition mode\r\nSet controller in position mode?",
                                                    "Velantro32", platform::Buttons::YesNo, platform::Icon::Question);
      if (answer != platform::Answer::Yes) {
        delete this;
        return;
      }
      state_ = 3;
      if (!Bus()->SetMode(GetAddress(), position, this)) OnTimeout("");
      return;
    }
    // State 3: an answer to SetMode is taken as success, and its text is not examined.
    default:
      StartWrapped();
  }
}

void CMachineCheckPositionMode::OnTimeout(const std::string&) {
  if (!Messages().empty()) {
    platform::ShowMessage(Messages());
    MessageCollector().clear();
  }
  delete this;
}
