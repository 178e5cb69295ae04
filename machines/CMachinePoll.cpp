/*
 * Sends the commands of a list on screen, writes each answer beside its command and starts again
 * at the top after the last row. OnAnswer sends when state_ is 0 or 2 and takes an answer when it
 * is 1; internal steps call it with empty text. An idle machine is deleted by the abort itself, a
 * busy one by its next answer, timeout or end of pause.
 */
#include "machines/CMachinePoll.h"

#include "link/CControllerBus.h"
#include "machines/IPollList.h"
#include "machines/MachineText.h"
#include "platform/IClock.h"

using machinetext::EqualsNoCase;
using machinetext::StartsWithNoCase;

namespace {

std::uint64_t Now() { return platform::Clock().TickMs(); }

// The TQx3x families need a breath between two commands.
bool PausesBetweenCommands(const std::string& family) {
  return EqualsNoCase(family, "TQN3x") || EqualsNoCase(family, "TQW35x");
}

}  // namespace

CMachinePoll::CMachinePoll(CControllerBus* bus, std::uint8_t address, IPollList* window)
    : CMachine(bus, address), window_(window) {}

void CMachinePoll::Start() {
  idle_ = false;
  pauseBetween_ = PausesBetweenCommands(Bus()->GetFamily(GetAddress()));
  window_->SetPollCheck();
  OnAnswer("", "");
}

void CMachinePoll::OnAbort() {
  aborted_ = true;
  if (idle_) delete this;
}

std::string CMachinePoll::FirstItem() const { return window_->ItemCount() > 0 ? window_->ItemText(0) : ""; }

void CMachinePoll::StopPolling() {
  idle_ = true;
  state_ = 0;
  window_->ClearPollCheck();
}

void CMachinePoll::OnAnswer(const std::string& answer, const std::string& value) {
  if (aborted_) {
    delete this;
    return;
  }
  if (state_ == 2) state_ = 0;
  if (state_ == 0) {
    SendCurrent();
    return;
  }
  TakeAnswer(answer, value);
}

void CMachinePoll::SendCurrent() {
  if (current_.empty()) current_ = FirstItem();
  // An empty list and a command the bus refuses end the same way: polling stops until Start is
  // called again.
  if (current_.empty() || !Bus()->SendCommand(GetAddress(), current_, this)) {
    StopPolling();
    return;
  }
  state_ = 1;
}

std::string CMachinePoll::ShownText(const std::string& answer, const std::string& value) const {
  if (StartsWithNoCase(answer, current_)) return value;
  // For the command "X#" the answer "X12=5" does not begin with "X#" but does begin with "X", so
  // its value is shown; an answer under another name is shown whole.
  const bool numbered = !current_.empty() && current_.back() == '#';
  if (numbered && StartsWithNoCase(answer, current_.substr(0, current_.size() - 1))) return value;
  return answer;
}

void CMachinePoll::TakeAnswer(std::string answer, std::string value) {
  if (!answer.empty()) {
    answer.pop_back();  // the controller's end sign
    if (!value.empty()) value.pop_back();
    std::string next;
    for (int item = 0; item < window_->ItemCount(); ++item) {
      // The place is kept as text, not as a row number. After the last row, or when the row is
      // gone, next stays empty and the round begins again at the top.
      if (!EqualsNoCase(window_->ItemText(item), current_)) continue;
      window_->SetValueText(item, machinetext::ReplaceAll(ShownText(answer, value), "\r", " <CR> "));
      window_->SizeValueColumn();
      if (item + 1 < window_->ItemCount()) next = window_->ItemText(item + 1);
      break;
    }
    current_ = next;
  }
  if (answer.empty() || current_.empty()) current_ = FirstItem();
  // Checked after the answer is written; current_ already names the next command, so a later Start
  // goes on from there.
  if (stopRequested_) {
    stopRequested_ = false;
    StopPolling();
    return;
  }
  if (pauseBetween_) {
    state_ = 2;
    pauseStart_ = Now();
    return;
  }
  state_ = 0;
  OnAnswer("", "");
}

void CMachinePoll::OnTimeout(const std::string&) {
  if (aborted_) {
    delete this;
    return;
  }
  machinetext::ShowCollected(MessageCollector());
  // A command the controller does not answer drops out of the list.
  const int item = window_->FindItem(current_);
  if (item >= 0) window_->DeleteItem(item);
  // State 1 with an empty answer makes TakeAnswer skip the writing and go back to the first row,
  // while a requested stop or pause still takes effect.
  state_ = 1;
  OnAnswer("", "");
}

void CMachinePoll::OnTick() {
  if (state_ != 2 || Now() - pauseStart_ < kPauseMs) return;
  OnAnswer("", "");
}
