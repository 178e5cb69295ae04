/*
 * Shows the elements of "CB" as ten check boxes with captions that a scroll bar moves over the
 * whole list. The offset top_ ties the parts together: filling, enabling and clicking all turn a
 * row into an element through it. The element count must be taken before the rows are filled,
 * since it limits how far top_ may go. A click writes one element and sends it when online, or
 * reports an offline change.
 */
#include "setup/windows/CKDV20ControlbitsPage.h"

#include <algorithm>

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QScrollBar>

#include "parameters/CParameter.h"
#include "parameters/CParameters.h"
#include "setup/windows/CWheelToBar.h"

namespace {

// The rows count up from these ids: row 3 has the box id1327 and the caption id1200.
constexpr int kFirstBox = 1324;
constexpr int kFirstCaption = 1197;
constexpr int kBar = 1207;

CControlBitRows::Scroll ScrollOf(int action) {
  using Scroll = CControlBitRows::Scroll;
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
      return Scroll::LineUp;
    case QAbstractSlider::SliderSingleStepAdd:
      return Scroll::LineDown;
    case QAbstractSlider::SliderPageStepSub:
      return Scroll::PageUp;
    case QAbstractSlider::SliderPageStepAdd:
      return Scroll::PageDown;
    case QAbstractSlider::SliderMove:
      return Scroll::Thumb;
    case QAbstractSlider::SliderToMinimum:
      return Scroll::Top;
    case QAbstractSlider::SliderToMaximum:
      return Scroll::Bottom;
    default:
      return Scroll::Other;
  }
}

}  // namespace

CKDV20ControlbitsPage::CKDV20ControlbitsPage(QWidget* parent)
    : CKDV20PageBase(kSlot, kCommandPage, "Control Bits", 0, parent) {
  Build();
}

void CKDV20ControlbitsPage::Build() {
  auto* grid = new QGridLayout(this);
  for (int row = 0; row < CControlBitRows::kRows; ++row) {
    auto* box = new QCheckBox(this);
    box->setObjectName(QString("id%1").arg(kFirstBox + row));
    auto* caption = new QLabel(this);
    caption->setObjectName(QString("id%1").arg(kFirstCaption + row));
    caption->setMinimumWidth(300);
    grid->addWidget(box, row, 0);
    grid->addWidget(caption, row, 1);
    connect(box, &QCheckBox::clicked, this, [this, row] { RowClicked(row); });
    boxes_[static_cast<std::size_t>(row)] = box;
    captions_[static_cast<std::size_t>(row)] = caption;
  }
  bar_ = new QScrollBar(Qt::Vertical, this);
  bar_->setObjectName(QString("id%1").arg(kBar));
  bar_->setPageStep(CControlBitRows::kRows);
  grid->addWidget(bar_, 0, 2, CControlBitRows::kRows, 1);
  grid->setRowStretch(CControlBitRows::kRows, 1);
  // The rows keep to the left beside their bar, as the hidden second column would stand to the right.
  grid->setColumnStretch(3, 1);
  connect(bar_, &QAbstractSlider::actionTriggered, this, &CKDV20ControlbitsPage::Scrolled);
  new CWheelToBar(*this, *bar_);
  EnableControls(false);
}

CParameter* CKDV20ControlbitsPage::Bits() const { return Set() ? Set()->Find("CB") : nullptr; }

void CKDV20ControlbitsPage::CountElements() {
  const CParameter* bits = Bits();
  if (!bits) {
    rows_.SetElementCount(0);
    return;
  }
  const int stored = bits->GetIndexCount();
  // When no elements are stored yet, the parameter's whole index range is listed instead.
  rows_.SetElementCount(stored != 0 ? stored : bits->GetIndexRange());
}

unsigned CKDV20ControlbitsPage::CountExpected() {
  CountElements();
  return static_cast<unsigned>(std::max(rows_.ElementCount(), 0));
}

void CKDV20ControlbitsPage::ShowTheSet() {
  // The rows are filled with a clamped offset, so the count of the present set has to be known
  // first.
  CountElements();
  CKDV20PageBase::ShowTheSet();
}

void CKDV20ControlbitsPage::OnParameter(CParameter*) {
  // The parameter is not looked at: any arrival redraws all ten rows while the page is active.
  if (IsActive()) FillControls();
}

void CKDV20ControlbitsPage::FillControls() {
  const CParameter* bits = Bits();
  if (!bits) return;
  // The list may have become shorter since the last fill, which can leave the old offset past the
  // end.
  top_ = rows_.Clamped(top_);
  {
    const QSignalBlocker quiet(bar_);
    // A list without a valid last offset still gives the bar the range 0 to 0.
    bar_->setRange(0, std::max(rows_.LastTop(), 0));
    bar_->setValue(top_);
  }
  for (int row = 0; row < CControlBitRows::kRows; ++row) {
    const int element = CControlBitRows::Element(top_, row);
    const auto at = static_cast<std::size_t>(row);
    boxes_[at]->setChecked(bits->GetIntAt(element) != 0);
    captions_[at]->setText(QString::fromStdString(bits->GetIndexCaption(element)));
    const bool changeable = CControlBitRows::RowEnabled(top_, row);
    captions_[at]->setEnabled(changeable);
    // A redraw only ever disables a box. Enabling is left to EnableControls, so that a redraw
    // cannot open a page that takes no input.
    if (!changeable) boxes_[at]->setEnabled(false);
  }
}

void CKDV20ControlbitsPage::EnableControls(bool enable) {
  for (int row = 0; row < CControlBitRows::kRows; ++row)
    boxes_[static_cast<std::size_t>(row)]->setEnabled(enable && CControlBitRows::RowEnabled(top_, row));
}

void CKDV20ControlbitsPage::Scrolled(int action) {
  // Qt has already moved the slider by its own step here, so the new offset is worked out from
  // top_, and the slider position is passed along as well.
  const int moved = rows_.Scrolled(top_, ScrollOf(action), bar_->sliderPosition());
  if (moved != top_) {
    top_ = moved;
    FillControls();
    // Which rows may be changed depends on the offset, so the boxes are enabled anew after each
    // move.
    EnableControls(TakesInput());
  }
  // This is done even when nothing moved, or the slider would keep Qt's own step and no longer
  // match the rows.
  bar_->setSliderPosition(top_);
}

void CKDV20ControlbitsPage::RowClicked(int row) {
  CParameter* bits = Bits();
  const auto at = static_cast<std::size_t>(row);
  // The box has already flipped itself, so refused input needs a refill from the set to undo the
  // tick.
  if (!bits || !TakesInput()) {
    FillControls();
    return;
  }
  const int element = CControlBitRows::Element(top_, row);
  bits->SetIntAt(element, boxes_[at]->isChecked() ? 1 : 0);
  if (IsOnline()) {
    Set()->SendParameterAt(bits, element, this);
    return;
  }
  ChangedOffline();
}
