/*
 * Runs a controller detection first and sends the stored command only after it has answered, so
 * OnAnswer is entered twice: with state_ 0 for the detection and with state_ 1 for the command's
 * own answer. The object deletes itself at the end of either path, so it must be made with new and
 * get its command before Start.
 */
#include "machines/CMachineSingleCommand.h"

#include "link/CControllerBus.h"
#include "machines/CMachineDetectController.h"
#include "platform/IQuestions.h"

namespace {

std::string WithoutLineEnds(const std::string& text) {
  std::string out;
  for (const char c : text)
    if (c != '\r' && c != '\n') out += c;
  return out;
}

}  // namespace

CMachineSingleCommand::CMachineSingleCommand(CControllerBus* bus, std::uint8_t address) : CMachine(bus, address) {}

void CMachineSingleCommand::Start() {
  state_ = 0;
  (new CMachineDetectController(Bus(), GetAddress(), this, true))->Start();
}

bool CMachineSingleCommand::ShowCollectedErrors(const std::string& suffix) {
  if (Messages().empty()) return false;
  platform::ShowMessage(Messages() + suffix);
  MessageCollector().clear();
  return true;
}

void CMachineSingleCommand::OnAnswer(const std::string& answer, const std::string&) {
  ShowCollectedErrors("\r\n" + WithoutLineEnds(answer));
  if (state_ != 0) {
    delete this;
    return;
  }
  state_ = 1;
  if (!Bus()->SendCommand(GetAddress(), command_, this)) {
    // Another operation took the controller after the detection.
    platform::ShowMessage("Controller in use, not sent: \"" + command_ + "\"");
    delete this;
  }
}

void CMachineSingleCommand::OnTimeout(const std::string& command) {
  // Collected errors take the place of the timeout message. A timeout during the detection, with
  // nothing collected, ends without a word.
  if (!ShowCollectedErrors("") && state_ != 0)
    platform::ShowMessage(WithUnreadAnswer("Timeout after: \"" + Named(command) + "\""));
  delete this;
}
