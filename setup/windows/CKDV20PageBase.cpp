#include "setup/windows/CKDV20PageBase.h"

#include <algorithm>
#include <limits>

#include "app/COnlineEdit.h"
#include "link/CControllerBus.h"
#include "machines/CMachineGetParameters.h"
#include "machines/CMachineList.h"
#include "machines/CMachineParameterPoll.h"
#include "parameters/CParameter.h"
#include "parameters/CParameters.h"
#include "setup/windows/IKDV20Sheet.h"

CKDV20PageBase::CKDV20PageBase(int slot, int commandPage, std::string title, int pollTag, QWidget* parent)
    : QWidget(parent), slot_(slot), commandPage_(commandPage), pollTag_(pollTag), title_(std::move(title)) {}

CKDV20PageBase::~CKDV20PageBase() { Detach(); }

void CKDV20PageBase::AttachParameters(CParameters* set, IKDV20Sheet* sheet) {
  set_ = set;
  sheet_ = sheet;
  notReceived_.clear();
  expected_ = CountExpected();
}

unsigned CKDV20PageBase::CountExpected() {
  return set_ ? static_cast<unsigned>(std::max(set_->GetPageCount(commandPage_), 0)) : 0;
}

void CKDV20PageBase::SetOnline(bool online) {
  online_ = online;
  read_ = !online;
}

void CKDV20PageBase::ReadElementFirst(std::string name, int index) {
  firstName_ = std::move(name);
  firstIndex_ = index;
}

void CKDV20PageBase::Refresh(bool skipProgramCheck) {
  if (reading_ || !set_) return;
  if (CParameter* first = firstName_.empty() ? nullptr : set_->Find(firstName_)) set_->GetParameterAt(first, firstIndex_);
  if (sheet_) sheet_->SetBusy(true);
  OnProgress(0);
  read_ = false;
  shownUnread_ = false;
  notReceived_.clear();
  EnableControls(false);
  StopPoll();
  reading_ = set_->GetParameters(commandPage_, this, skipProgramCheck);
  if (!reading_) {
    OnFailed();
    return;
  }
  reading_->Start();
}

void CKDV20PageBase::Detach() {
  AbortKept(reading_);
  StopPoll();
  EndOwnOperations();
  // Shown again as the sheet takes its pages down, a page would read a set that goes.
  set_ = nullptr;
  sheet_ = nullptr;
  notReceived_.clear();
}

void CKDV20PageBase::OnDone() {
  if (!read_ && sheet_) sheet_->ClearBusy(true);
  reading_.reset();
  read_ = true;
  OnProgress(0);
  ShowTheSet();
}

void CKDV20PageBase::ShowTheSet() {
  if (!active_) return;
  FillControls();
  EnableControls(true);
}

void CKDV20PageBase::OnProgress(unsigned done) {
  if (!sheet_) return;
  sheet_->SetPageProgress(slot_, expected_ == 0 ? 100 : static_cast<int>(done * 100 / expected_));
}

void CKDV20PageBase::OnFailed() {
  // A read that ends deletes itself first; the read flag still tells that one ran.
  const bool readRan = !read_;
  if (readRan) {
    reading_.reset();
    if (sheet_) sheet_->ClearBusy(true);
  }
  OnProgress(expected_);
  // Unread still, so it is read again when next shown, but not left blank and dead.
  if (readRan && set_) {
    shownUnread_ = true;
    ShowTheSet();
  }
  if (online_ && sheet_) sheet_->PageFailed();
}

void CKDV20PageBase::OnNotReceived(CParameter* parameter, int index) {
  if (!parameter) return;
  notReceived_.emplace(parameter, index);
  // A read that stops shows its page at its end; a refused write's read-back shows here.
  if (active_ && !reading_ && TakesInput()) ShowAgain(*parameter);
}

bool CKDV20PageBase::Received(const CParameter& parameter, int index) const {
  return notReceived_.count({&parameter, index}) == 0;
}

void CKDV20PageBase::MarkReceived(const CParameter& parameter, int index) { notReceived_.erase({&parameter, index}); }

void CKDV20PageBase::MarkReceived(const CParameter& parameter) {
  const auto first = notReceived_.lower_bound({&parameter, std::numeric_limits<int>::min()});
  auto last = first;
  while (last != notReceived_.end() && last->first == &parameter) ++last;
  notReceived_.erase(first, last);
}

void CKDV20PageBase::ShowElement(COnlineEdit& edit, const CParameter& parameter, int index) const {
  if (Received(parameter, index)) {
    edit.SetText(parameter.GetTextAt(index));
  } else {
    edit.ShowNone();
  }
}

void CKDV20PageBase::ChangedOffline() {
  if (!online_ && sheet_) sheet_->SetModified(true);
}

// A send reads its value text only after it has found the controller, by
// when the live poll may have put the old value back: a polled value goes at once.
void CKDV20PageBase::ValueChanged(CParameter* parameter) {
  MarkReceived(*parameter);
  if (!online_ || !set_) {
    ChangedOffline();
    return;
  }
  if (pollTag_ != 0 && parameter->HasTag(pollTag_)) {
    set_->SendValue(parameter, nullptr);
    return;
  }
  set_->SendParameter(parameter, this);
}

void CKDV20PageBase::showEvent(QShowEvent* event) {
  active_ = true;
  if (!read_) {
    Refresh(false);
  } else {
    OnDone();
  }
  QWidget::showEvent(event);
}

void CKDV20PageBase::hideEvent(QHideEvent* event) {
  StopPoll();
  active_ = false;
  QWidget::hideEvent(event);
}

// At the set's address, never one typed: the bus may have refused it.
void CKDV20PageBase::StartPoll() {
  if (poll_ || pollTag_ == 0 || !set_ || !set_->GetBus()) return;
  poll_ = new CMachineParameterPoll(set_->GetBus(), set_->GetAddress(), static_cast<std::uint8_t>(pollTag_), set_, this);
  poll_->Start();
}

void CKDV20PageBase::ResumePoll() {
  if (active_ && online_) StartPoll();
}

void CKDV20PageBase::StopPoll() { AbortKept(poll_); }
