/*
 * Shows ten elements of the indexed parameter "CB" at a time and writes the user's changes back.
 * rows_ turns bar positions and row numbers into indices, and ShowBits has to give it the index
 * range before the rows are filled. Each row then shows a list or a number field, depending on
 * whether its index has choices. A choice goes through Chosen, typed text through
 * CommitIfModified, and both end in Write, which sends online and otherwise reports an offline
 * change. Index 2 stands for two elements, itself and kFolded, joined into one list.
 */
#include "setup/windows/CDlgTQx3xControlBits.h"

#include <algorithm>

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QScrollBar>
#include <QSignalBlocker>

#include "app/CWindowRules.h"
#include "app/COnlineEdit.h"
#include "app/RefusedNumber.h"
#include "parameters/CParameter.h"
#include "parameters/CParameters.h"
#include "parameters/CSortedList.h"
#include "setup/windows/CDlgTQx3xMainPage.h"
#include "setup/windows/CWheelToBar.h"

namespace {

QString Id(int id) { return QStringLiteral("id%1").arg(id); }

// A list whose first choice has no text offers no choices.
bool HasChoices(CSortedList* list) { return list && !list->GetFirstText().empty(); }

}  // namespace

// The ten rows are built once and only refilled on a scroll. A handler therefore captures its row
// number and looks up the index when it runs.
CDlgTQx3xControlBits::CDlgTQx3xControlBits(QWidget* parent)
    : CKDV20PageBase(kSlot, kCommandPage, "Control Bits", 0, parent), bar_(new QScrollBar(Qt::Vertical, this)) {
  bar_->setObjectName(Id(kBarId));
  // The field being typed in keeps the focus, so a scroll can commit it.
  bar_->setFocusPolicy(Qt::NoFocus);
  // An empty range keeps the bar still until ShowBits knows the indices.
  bar_->setRange(0, 0);
  bar_->setPageStep(kRows);
  connect(bar_, &QScrollBar::valueChanged, this, &CDlgTQx3xControlBits::Scrolled);
  new CWheelToBar(*this, *bar_);
  auto* grid = new QGridLayout(this);
  grid->addWidget(bar_, 0, 0, kRows, 1);
  for (int row = 0; row < kRows; ++row) {
    const auto at = static_cast<std::size_t>(row);
    edits_[at] = new COnlineEdit(this);
    edits_[at]->setObjectName(Id(EditId(row)));
    edits_[at]->installEventFilter(this);
    edits_[at]->hide();
    lists_[at] = new QComboBox(this);
    lists_[at]->setObjectName(Id(ListId(row)));
    lists_[at]->setMinimumContentsLength(18);
    // activated comes from the user's choice alone, so filling a list from code writes nothing
    // back.
    connect(lists_[at], &QComboBox::activated, this, [this, row](int item) { Chosen(row, item); });
    captions_[at] = new QLabel(this);
    captions_[at]->setObjectName(Id(CaptionId(row)));
    // The edit and the list share one cell; FillRow hides one and shows the other.
    auto* cell = new QGridLayout();
    cell->addWidget(edits_[at], 0, 0);
    cell->addWidget(lists_[at], 0, 0);
    grid->addLayout(cell, row, 1);
    grid->addWidget(captions_[at], row, 2);
  }
  grid->setColumnStretch(2, 1);
  grid->setRowStretch(kRows, 1);
  grid->addWidget(CDlgTQx3xMainPage::MakeWarning(this), kRows + 1, 0, 1, 3);
  EnableControls(false);
}

// The edits are child widgets and are destroyed after this part of the page. Without this, a focus
// loss in between would still be reported to it.
CDlgTQx3xControlBits::~CDlgTQx3xControlBits() {
  for (COnlineEdit* edit : edits_) edit->removeEventFilter(this);
}

// Looked up for each use instead of being kept, and null while no set is attached; callers have to
// allow for that.
CParameter* CDlgTQx3xControlBits::Bits() const { return Set() ? Set()->Find("CB") : nullptr; }

// The sheet's read has checked for a running program already.
void CDlgTQx3xControlBits::Refresh(bool) { CKDV20PageBase::Refresh(true); }

// A value that arrives while the page is inactive or still reading redraws nothing here.
void CDlgTQx3xControlBits::OnParameter(CParameter* parameter) {
  if (parameter && parameter->GetName() == "CB" && IsActive() && !IsReading()) ShowBits(*parameter);
}

void CDlgTQx3xControlBits::ShowAgain(const CParameter& parameter) {
  if (CParameter* cb = Bits(); cb == &parameter) ShowBits(*cb);
}

void CDlgTQx3xControlBits::FillControls() {
  if (CParameter* cb = Bits()) ShowBits(*cb);
}

// The first fill puts the first index at the top; later fills keep the place the user scrolled to.
void CDlgTQx3xControlBits::ShowBits(CParameter& cb) {
  rows_.SetIndices(cb.GetFirstIndex(), cb.GetLastIndex());
  if (!positioned_) rows_.SetTop(cb.GetFirstIndex());
  positioned_ = true;
  {
    // Unblocked, a changed value would run Scrolled, which commits the focused field and fills the
    // rows a second time.
    const QSignalBlocker quiet(bar_);
    bar_->setRange(rows_.MinPosition(), rows_.MaxPosition());
    bar_->setValue(CTQx3xControlBitRows::PositionOf(rows_.FirstIndex()));
  }
  FillRows(cb);
}

void CDlgTQx3xControlBits::FillRows(CParameter& cb) {
  for (int row = 0; row < kRows; ++row) FillRow(row, cb);
  // A freshly filled field counts as untouched, so leaving it or scrolling on writes nothing until
  // the user types.
  for (COnlineEdit* edit : edits_) edit->setModified(false);
  // A row shows its edit or its list, so Tab learns anew which one it passes.
  CWindowRules::OrderTabs(*window());
}

void CDlgTQx3xControlBits::FillRow(int row, CParameter& cb) {
  const auto at = static_cast<std::size_t>(row);
  const int index = rows_.IndexAt(row);
  const QString caption = QString::fromStdString(cb.GetIndexCaption(index));
  captions_[at]->setText(caption);
  const QString tip = "CB" + caption;
  if (HasChoices(cb.GetListAt(index))) {
    ShowList(row, index, cb, tip);
    return;
  }
  lists_[at]->hide();
  ShowElement(*edits_[at], cb, index);
  // Read-only depends on the index, which changes under the row with each scroll, so the state is
  // set again at every fill.
  edits_[at]->setEnabled(enabled_ && !CTQx3xControlBitRows::IsReadOnly(index));
  edits_[at]->setToolTip(tip);
  edits_[at]->show();
}

// Each choice keeps its key, so that a list with gaps writes the key chosen.
void CDlgTQx3xControlBits::ShowList(int row, int index, CParameter& cb, const QString& tip) {
  QComboBox* box = lists_[static_cast<std::size_t>(row)];
  CSortedList* list = cb.GetListAt(index);
  QString tooltip = tip;
  box->clear();
  // The walk moves the list's own cursor and ends at the first empty text; GetCursorKey belongs to
  // the text just returned.
  for (std::string text = list->GetFirstText(); !text.empty(); text = list->GetNextText()) {
    const int key = list->GetCursorKey();
    box->addItem(QString::fromStdString(text), key);
    // The key is padded to two places: key 3 adds the line " 3 - " followed by its text, and key
    // 12 adds "12 - ".
    tooltip += QString::asprintf("\n%2i - ", key) + QString::fromStdString(text);
  }
  int selected = -1;
  // Index 2 shows two elements at once, so it stays blank until both have been received.
  if (!Received(cb, index) || (index == 2 && !Received(cb, CTQx3xControlBitRows::kFolded))) {
    // Not read: no choice is shown as if it were the controller's.
  } else if (index == 2) {
    const CSortedList* third = cb.GetListAt(CTQx3xControlBitRows::kFolded);
    // A combined key that is not in the list gives -1, which leaves the box without a choice.
    selected = box->findData(CTQx3xControlBitRows::FoldedKey(list->GetSelectedKey(), third ? third->GetSelectedKey() : 0));
  } else if (!list->GetSelectedText().empty()) {
    selected = box->findData(list->GetSelectedKey());
  }
  box->setCurrentIndex(selected);
  box->setToolTip(tooltip);
  edits_[static_cast<std::size_t>(row)]->hide();
  box->show();
}

void CDlgTQx3xControlBits::EnableControls(bool enable) {
  // Remembered because a later scroll fills the rows again and needs the state for the fields it
  // shows.
  enabled_ = enable;
  for (int row = 0; row < kRows; ++row) {
    const auto at = static_cast<std::size_t>(row);
    lists_[at]->setEnabled(enable);
    edits_[at]->setEnabled(enable && !CTQx3xControlBitRows::IsReadOnly(rows_.IndexAt(row)));
  }
}

void CDlgTQx3xControlBits::Scrolled(int position) {
  const auto focused = std::find(edits_.begin(), edits_.end(), QApplication::focusWidget());
  // This must come before ScrollTo: the commit finds its index through rows_, and after the move
  // the typed value would go to another element.
  if (focused != edits_.end()) CommitIfModified(static_cast<int>(focused - edits_.begin()));
  rows_.ScrollTo(position);
  if (CParameter* cb = Bits()) FillRows(*cb);
}

void CDlgTQx3xControlBits::Chosen(int row, int item) {
  CParameter* cb = Bits();
  QComboBox* box = lists_[static_cast<std::size_t>(row)];
  if (!cb || !TakesInput() || item < 0 || item >= box->count()) return;
  const int index = rows_.IndexAt(row);
  const int key = box->itemData(item).toInt();
  if (index != 2) {
    cb->SetIntAt(index, key);
    Write(*cb, index);
    return;
  }
  // The chosen key is split in two, and both elements are stored before either is sent. kFolded
  // goes first; Write then handles index 2 and, offline, reports the change once for both.
  cb->SetIntAt(2, CTQx3xControlBitRows::Key2Of(key));
  cb->SetIntAt(CTQx3xControlBitRows::kFolded, CTQx3xControlBitRows::Key3Of(key));
  MarkReceived(*cb, CTQx3xControlBitRows::kFolded);
  if (IsOnline()) Set()->SendParameterAt(cb, CTQx3xControlBitRows::kFolded, this);
  Write(*cb, 2);
}

// The row shows what the user gave, unless the controller refuses it and its read-back fails.
void CDlgTQx3xControlBits::Write(CParameter& cb, int index) {
  // From here on the element counts as known, so a later fill shows it instead of a blank.
  MarkReceived(cb, index);
  if (IsOnline()) {
    Set()->SendParameterAt(&cb, index, this);
    return;
  }
  ChangedOffline();
}

bool CDlgTQx3xControlBits::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut) {
    const auto edit = std::find(edits_.begin(), edits_.end(), watched);
    if (edit != edits_.end()) CommitIfModified(static_cast<int>(edit - edits_.begin()));
  }
  // The event goes on to the base class, so the commit does not keep the field from handling its
  // loss of focus.
  return CKDV20PageBase::eventFilter(watched, event);
}

void CDlgTQx3xControlBits::CommitIfModified(int row) {
  COnlineEdit* edit = edits_[static_cast<std::size_t>(row)];
  CParameter* cb = Bits();
  if (!cb || !TakesInput() || !edit->isModified()) return;
  const int index = rows_.IndexAt(row);
  // Copied first, since a refusal overwrites the field and its message still needs the text as
  // typed.
  const std::string typed = edit->GetText();
  if (!cb->SetFromTextAt(index, typed)) {
    // Past the int range: the field shows the value kept, and nothing is sent.
    ShowElement(*edit, *cb, index);
    refusednumber::Say(*cb, index, typed);
    return;
  }
  Write(*cb, index);
}
