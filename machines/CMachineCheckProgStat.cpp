/*
 * Finds out whether a program runs on the controller and, if the user agrees, halts it before the
 * starter goes on. state_ is 1 while the status query is out, 2 while a halt is being sent and 3
 * once nothing should be running. An answer that starts with 0 ends it well at once; otherwise
 * OnAnswer or AskQuestion needs the user's OK before SendHalt. It ends through Done or Fail, which
 * delete the object, so nothing may touch a member after calling them.
 */
#include "machines/CMachineCheckProgStat.h"

#include "link/CControllerBus.h"
#include "link/LineText.h"
#include "machines/CParmAnswer.h"
#include "platform/IQuestions.h"

namespace {

constexpr const char* kMayHalt = "Warning: Possible Running Program will be Halted";

}  // namespace

CMachineCheckProgStat::CMachineCheckProgStat(CControllerBus* bus, std::uint8_t address, CParmAnswer* starter)
    : CMachine(bus, address), starter_(starter) {}

void CMachineCheckProgStat::Start() {
  state_ = 0;
  if (Bus()->QueryProgramStatus(GetAddress(), this)) {
    state_ = 1;
    return;
  }
  AskQuestion();
}

bool CMachineCheckProgStat::AskToHalt(const std::string& question) {
  return platform::Questions().Ask(question, "Velantro32", platform::Buttons::OkCancel, platform::Icon::Warning) ==
         platform::Answer::Ok;
}

// The state is unknown: halting is the safe way on, if the user agrees.
void CMachineCheckProgStat::AskQuestion() {
  if (AskToHalt(kMayHalt)) {
    SendHalt();
    return;
  }
  platform::ShowMessage("Parameter Retrieval Aborted...");
  Fail();
}

void CMachineCheckProgStat::SendHalt() {
  state_ = 2;
  if (Bus()->Halt(GetAddress(), this)) {
    state_ = 3;
    return;
  }
  platform::ShowMessage("No response from controller...");
  Fail();
}

// Outside state 1 the answer belongs to the halt and counts as success whatever its text.
void CMachineCheckProgStat::OnAnswer(const std::string& answer, const std::string&) {
  if (state_ != 1) {
    Done();
    return;
  }
  if (linetext::ValueOf(answer).starts_with('0')) {
    state_ = 3;
    Done();
    return;
  }
  if (!AskToHalt("Parameter setup requires the program to be stopped")) {
    Fail();
    return;
  }
  SendHalt();
}

void CMachineCheckProgStat::OnTimeout(const std::string&) {
  // Silence to the query only leaves the state unknown, so the user decides. The collected
  // messages are dropped first, or a later halt timeout would show them as its own.
  if (state_ == 1) {
    MessageCollector().clear();
    AskQuestion();
    return;
  }
  if (!Messages().empty()) {
    platform::ShowMessage(Messages());
    MessageCollector().clear();
  } else {
    platform::ShowMessage("No response from controller.\r\nParameter Retrieval Aborted...");
  }
  Fail();
}

void CMachineCheckProgStat::Done() {
  // The pointer is copied out first because starter_ dies with the object.
  CParmAnswer* starter = starter_.get();
  delete this;
  if (starter) starter->OnDone();
}

void CMachineCheckProgStat::Fail() {
  CParmAnswer* starter = starter_.get();
  delete this;
  if (starter) starter->OnFailed();
}
