/*
 * Lays out forty edits as a moving window over the elements of the parameter "R" and writes a
 * changed edit back into the set. The scroll bar holds the window's position in blocks of ten, and
 * the filling and the committing both compute an element's index from that block plus the edit's
 * place. An edit is committed when it loses the focus or just before the bar moves. A committed
 * value is then sent at once when online, or reported as an offline change otherwise.
 */
#include "setup/windows/CDlgTQx3xUserRegisters.h"

#include <algorithm>

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>

#include "app/COnlineEdit.h"
#include "app/RefusedNumber.h"
#include "parameters/CParameter.h"
#include "parameters/CParameters.h"
#include "platform/IQuestions.h"
#include "setup/windows/CIndexScrollBar.h"
#include "setup/windows/CWheelToBar.h"

namespace {

constexpr int kColumns = 4;
constexpr int kRowsPerColumn = 10;

QString Id(int id) { return QStringLiteral("id%1").arg(id); }

}  // namespace

CDlgTQx3xUserRegisters::CDlgTQx3xUserRegisters(QWidget* parent)
    : CKDV20PageBase(kSlot, kCommandPage, "User Registers", 0, parent),
      bar_(new CIndexScrollBar(kColumns, kColumns, 0, this, Qt::Horizontal)) {
  bar_->setObjectName(Id(kBarId));
  // The bar takes no focus, so scrolling causes no FocusOut in the edit being typed in. Its text
  // has to be committed before the block changes, or it would be written to the register that
  // scrolls into its place.
  bar_->SetBeforeMove([this] {
    const auto focused = std::find(edits_.begin(), edits_.end(), QApplication::focusWidget());
    if (focused != edits_.end()) CommitIfModified(*focused);
  });
  connect(bar_, &CIndexScrollBar::Moved, this, [this] { ShowRows(); });
  new CWheelToBar(*this, *bar_);
  auto* grid = new QGridLayout(this);
  for (int place = 0; place < kShown; ++place) {
    const auto at = static_cast<std::size_t>(place);
    labels_[at] = new QLabel(QString::number(place), this);
    labels_[at]->setObjectName(Id(LabelId(place)));
    labels_[at]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edits_[at] = new COnlineEdit(this);
    edits_[at]->setObjectName(Id(EditId(place)));
    edits_[at]->installEventFilter(this);
    // Each column of registers takes two grid columns, label then edit. Place 25 gives 2 * (25 /
    // 10) = 4, so its label is at row 5, column 4 and its edit at column 5.
    const int column = 2 * (place / kRowsPerColumn);
    grid->addWidget(labels_[at], place % kRowsPerColumn, column);
    grid->addWidget(edits_[at], place % kRowsPerColumn, column + 1);
  }
  grid->addWidget(bar_, kRowsPerColumn, 0, 1, 2 * kColumns);
  EnableControls(false);
}

CParameter* CDlgTQx3xUserRegisters::Registers() const { return Set() ? Set()->Find("R") : nullptr; }

// Counted in blocks, not registers: multiply by kBlock for the index of the first register shown.
int CDlgTQx3xUserRegisters::Block() const { return bar_->Window().First(); }

// In blocks of ten; the last block may be partly empty.
void CDlgTQx3xUserRegisters::SpanRegisters() {
  // A last index of 99 gives 99 / 10 + 1 = 10 blocks, and 100 gives 11. With -1 the division
  // yields 0, so one block remains, in which ShowRows hides every row. Without a parameter the
  // count is 0.
  const CParameter* registers = Registers();
  bar_->SetCount(registers ? std::max(registers->GetLastIndex(), -1) / kBlock + 1 : 0);
}

void CDlgTQx3xUserRegisters::AttachParameters(CParameters* set, IKDV20Sheet* sheet) {
  CKDV20PageBase::AttachParameters(set, sheet);
  SpanRegisters();
}

// The sheet's read has checked for a running program already.
void CDlgTQx3xUserRegisters::Refresh(bool) { CKDV20PageBase::Refresh(true); }

void CDlgTQx3xUserRegisters::OnParameter(CParameter* parameter) {
  // Single arrivals during the page's own read are passed over, as is anything that comes while
  // the page is not active.
  if (parameter && parameter->GetName() == "R" && IsActive() && !IsReading()) ShowRows();
}

void CDlgTQx3xUserRegisters::ShowAgain(const CParameter& parameter) {
  if (parameter.GetName() == "R") ShowRows();
}

void CDlgTQx3xUserRegisters::ShowTheSet() {
  // The bar must know the register count before the base shows the set, because ShowRows takes its
  // indices from the bar's window.
  SpanRegisters();
  CKDV20PageBase::ShowTheSet();
}

void CDlgTQx3xUserRegisters::FillControls() {
  CParameters* set = Set();
  if (!set) return;
  for (CParameter* p = set->GetFirst(); p; p = set->GetNext(p)) {
    if (!set->IsOnPage(p, kCommandPage)) continue;
    // Only "R" has controls here, so any other parameter assigned to this command page is reported
    // by name.
    if (p->GetName() != "R") platform::ShowMessage(p->GetName());
  }
  ShowRows();
}

void CDlgTQx3xUserRegisters::ShowRows() {
  const CParameter* registers = Registers();
  for (int place = 0; place < kShown; ++place) {
    const auto at = static_cast<std::size_t>(place);
    // With block 3 at the top, place 12 shows register 3 * 10 + 12 = 42. Places past the last
    // index are hidden but keep their grid cells' numbering.
    const int index = Block() * kBlock + place;
    const bool shown = registers && index <= registers->GetLastIndex();
    labels_[at]->setText(QString::number(index));
    labels_[at]->setVisible(shown);
    edits_[at]->setVisible(shown);
    if (registers) ShowElement(*edits_[at], *registers, index);
  }
}

void CDlgTQx3xUserRegisters::EnableControls(bool enable) {
  for (COnlineEdit* edit : edits_) edit->setEnabled(enable);
}

bool CDlgTQx3xUserRegisters::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut) {
    const auto edit = std::find(edits_.begin(), edits_.end(), watched);
    if (edit != edits_.end()) CommitIfModified(*edit);
  }
  return CKDV20PageBase::eventFilter(watched, event);
}

// Not a number stores 0; a fraction is cut to its integer part; a number
// past the int range is not taken, said, and the field shows the value kept.
void CDlgTQx3xUserRegisters::CommitIfModified(COnlineEdit* edit) {
  CParameter* registers = Registers();
  // An edit the user did not change writes nothing, so moving the focus through the fields sends
  // nothing.
  if (!TakesInput() || !edit->isModified() || !registers) return;
  const auto place = static_cast<int>(std::find(edits_.begin(), edits_.end(), edit) - edits_.begin());
  const int index = Block() * kBlock + place;
  const std::string typed = edit->GetText();
  if (!registers->SetFromTextAt(index, typed)) {
    ShowElement(*edit, *registers, index);
    refusednumber::Say(*registers, index, typed);
    return;
  }
  MarkReceived(*registers, index);
  if (IsOnline()) {
    // Only the one element goes out, not the whole register array.
    Set()->SendParameterAt(registers, index, this);
    return;
  }
  ChangedOffline();
}
