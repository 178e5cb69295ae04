/*
 * Asks for the values of one tag in turn and stores what comes back, until aborted or the set is
 * deleted. The machine steps itself by calling OnAnswer with empty text: from Start, after a
 * stored answer, from a tick or after a timeout. An abort deletes it at once when no command is
 * outstanding; otherwise aborted_ is set and the next answer or timeout does the delete.
 */
#include "machines/CMachineParameterPoll.h"

#include "link/CControllerBus.h"
#include "link/LineText.h"
#include "machines/CParmAnswer.h"
#include "machines/MachineText.h"
#include "parameters/CParameter.h"
#include "parameters/CParameters.h"
#include "platform/IClock.h"

using machinetext::EqualsNoCase;

namespace {

std::uint64_t Now() { return platform::Clock().TickMs(); }

}  // namespace

CMachineParameterPoll::CMachineParameterPoll(CControllerBus* bus, std::uint8_t address, std::uint8_t tag,
                                             CParameters* set, CParmAnswer* answer)
    : CMachine(bus, address), set_(set), answer_(answer) {
  // Names are kept, not pointers; Current looks the parameter up again at each use and gives null
  // once the set is gone.
  for (const CParameter* p = set_->GetFirst(); p; p = set_->GetNext(p))
    if (p->HasTag(tag)) names_.push_back(p->GetName());
}

CParameter* CMachineParameterPoll::Current() const {
  return set_ && nameIndex_ < names_.size() ? set_->Find(names_[nameIndex_]) : nullptr;
}

void CMachineParameterPoll::Start() {
  pauseStart_ = Now();
  state_ = 1;
  nameIndex_ = 0;
  const std::string& family = set_->GetFamily();
  pauseAfterEach_ = EqualsNoCase(family, "TQN3x") || EqualsNoCase(family, "TQW35x");
  const CParameter* first = Current();
  elementIndex_ = first && first->IsIndexed() ? first->GetFirstIndex() : 0;
  OnAnswer("", "");
}

void CMachineParameterPoll::OnAnswer(const std::string& answer, const std::string&) {
  awaiting_ = false;
  if (aborted_) {
    delete this;
    return;
  }
  if (state_ == 0) {
    state_ = 1;
    OnAnswer("", "");
    return;
  }
  if (state_ == 1) {
    SendCurrent();
    return;
  }
  if (!answer.empty() && Current()) {
    Store(answer);
    Advance();
  }
  AfterAnswer();
}

// With no parameter of its tag there is nothing to ask; it waits for its end.
void CMachineParameterPoll::SendCurrent() {
  if (names_.empty()) return;
  state_ = 2;
  const CParameter* p = Current();
  const std::string command =
      p && p->IsIndexed() ? names_[nameIndex_] + std::to_string(elementIndex_) : names_[nameIndex_];
  awaiting_ = Bus()->SendCommand(GetAddress(), command, this);
  // On a refusal the name and element stay as they were, so the tick asks for the same value.
  SetStopped(!awaiting_);  // resend on a later tick
}

void CMachineParameterPoll::Store(const std::string& answer) {
  CParameter* p = Current();
  const std::string text = linetext::ValueOf(answer);
  if (p->IsIndexed()) {
    p->SetFromTextAt(elementIndex_, text);
  } else {
    p->SetFromText(text);
  }
  if (answer_) answer_->OnParameter(p);
}

void CMachineParameterPoll::Advance() {
  const CParameter* p = Current();
  // With elements 1 to 3, the answer for 3 raises the index to 4, which is past the last, and the
  // next name follows.
  if (p && p->IsIndexed() && ++elementIndex_ <= p->GetLastIndex()) return;
  NextName();
}

void CMachineParameterPoll::NextName() {
  // The modulo needs at least one name; without names no command is sent, so no answer leads here.
  // With three names, 2 is followed by 0.
  nameIndex_ = (nameIndex_ + 1) % names_.size();
  const CParameter* p = Current();
  elementIndex_ = p && p->IsIndexed() ? p->GetFirstIndex() : 0;
}

void CMachineParameterPoll::AfterAnswer() {
  if (pauseAfterEach_) {
    state_ = 0;
    pauseStart_ = Now();
    return;
  }
  state_ = 1;
  OnAnswer("", "");
}

void CMachineParameterPoll::OnTick() {
  if (IsStopped()) {
    SendCurrent();
    return;
  }
  if (state_ == 0 && Now() - pauseStart_ >= kPauseMs) OnAnswer("", "");
}

// A value that drew no answer is asked for again, silence or not.
void CMachineParameterPoll::OnTimeout(const std::string&) {
  awaiting_ = false;
  if (aborted_) {
    delete this;
    return;
  }
  machinetext::ShowCollected(MessageCollector());
  if (pauseAfterEach_) {
    state_ = 0;
    // pauseStart_ keeps its earlier time, so the silence already waited through counts towards the
    // pause.
    return;
  }
  state_ = 1;
  OnAnswer("", "");
}

void CMachineParameterPoll::OnAbort() {
  aborted_ = true;
  if (!awaiting_) delete this;
}

void CMachineParameterPoll::OnParametersDeleted(CParameters* set) {
  if (set != set_) return;
  // Cleared before Abort, since the object may be gone when that returns.
  set_ = nullptr;
  Abort();
}
