/*
 * Ties a scroll bar to the edits that a derived page lays out and registers with Watch. A changed
 * edit is committed when it loses the focus, or just before the bar moves, because after the move
 * its row stands for another register. Each move then calls ShowRows to fill the rows anew.
 */
#include "setup/windows/CKDV20RegisterPage.h"

#include <algorithm>

#include <QApplication>
#include <QEvent>

#include "app/COnlineEdit.h"
#include "parameters/CParameter.h"
#include "parameters/CParameters.h"
#include "setup/windows/CIndexScrollBar.h"
#include "setup/windows/CWheelToBar.h"

CKDV20RegisterPage::CKDV20RegisterPage(int slot, int commandPage, std::string title, const Grid& grid,
                                       QWidget* parent)
    : CKDV20PageBase(slot, commandPage, std::move(title), 0, parent),
      bar_(new CIndexScrollBar(grid.rows, grid.pageStep, grid.firstEditable, this)),
      counted_(grid.counted),
      arrays_(grid.arrays) {
  // Scrolling with the wheel need not take the focus from the edit, so no FocusOut can be relied
  // on here.
  bar_->SetBeforeMove([this] {
    const auto focused = std::find(edits_.begin(), edits_.end(), QApplication::focusWidget());
    if (focused != edits_.end()) CommitIfModified(*focused);
  });
  connect(bar_, &CIndexScrollBar::Moved, this, [this] { ShowRows(); });
  new CWheelToBar(*this, *bar_);
}

CParameter* CKDV20RegisterPage::Find(const char* name) const { return Set() ? Set()->Find(name) : nullptr; }

// Takes the larger of range and count, so with a range of 100 and a count of 0 it gives 100;
// without the parameter it gives 0.
int CKDV20RegisterPage::RegisterCount() const {
  const CParameter* counted = Find(counted_);
  return counted ? std::max({counted->GetIndexRange(), counted->GetIndexCount(), 0}) : 0;
}

// With four arrays and 100 registers a read is expected to bring 400 values.
unsigned CKDV20RegisterPage::CountExpected() { return static_cast<unsigned>(arrays_ * RegisterCount()); }

void CKDV20RegisterPage::AttachParameters(CParameters* set, IKDV20Sheet* sheet) {
  CKDV20PageBase::AttachParameters(set, sheet);
  bar_->SetCount(RegisterCount());
}

// The bar gets its count before the base class goes on, so rows shown from there use the new
// window.
void CKDV20RegisterPage::ShowTheSet() {
  if (const CParameter* counted = Find(counted_)) bar_->SetCount(counted->GetIndexCount());
  CKDV20PageBase::ShowTheSet();
}

void CKDV20RegisterPage::Watch(COnlineEdit* edit) {
  edits_.push_back(edit);
  edit->installEventFilter(this);
}

// An edit the user did not change is not written again.
void CKDV20RegisterPage::CommitIfModified(COnlineEdit* edit) {
  if (TakesInput() && edit->isModified()) Commit(edit);
}

bool CKDV20RegisterPage::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut) {
    const auto edit = std::find(edits_.begin(), edits_.end(), watched);
    if (edit != edits_.end()) CommitIfModified(*edit);
  }
  // The event is passed on, so the edit still handles its own loss of focus.
  return CKDV20PageBase::eventFilter(watched, event);
}

void CKDV20RegisterPage::Write(CParameter* parameter, int index) {
  if (IsOnline()) {
    Set()->SendValueAt(parameter, index, nullptr);
    return;
  }
  ChangedOffline();
}
