#include "app/CBusy.h"

#include <QWidget>

CBusy::CBusy(QWidget* owner) : owner_(owner) {}

CBusy::~CBusy() {
  if (waitCount_ != 0) {
    waitCount_ = 1;
    ClearBusy(false);
  }
  if (appStartingCount_ != 0) {
    appStartingCount_ = 1;
    ClearBusy(true);
  }
}

void CBusy::SetBusy(bool appStarting) {
  ++(appStarting ? appStartingCount_ : waitCount_);
  NudgeCursor();
}

void CBusy::ClearBusy(bool appStarting) {
  std::uint8_t& count = appStarting ? appStartingCount_ : waitCount_;
  if (count == 0) return;
  --count;
  NudgeCursor();
}

bool CBusy::OnSetCursor() {
  if (waitCount_ != 0) {
    owner_->setCursor(Qt::WaitCursor);
    return true;
  }
  if (appStartingCount_ != 0) {
    owner_->setCursor(Qt::BusyCursor);
    return true;
  }
  return false;
}

// A widget's cursor shows at once, so the nudge is the owner's cursor
// handling itself: the busy cursor, else its own.
void CBusy::NudgeCursor() {
  if (!OnSetCursor()) owner_->unsetCursor();
}
