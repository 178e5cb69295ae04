/*
 * Shows checkable push buttons as tabs in rows of four. A tab's index is its place in tabs_ and
 * also its id in the group, so a click on a button arrives as an index in SetCurrentIndex. Adding,
 * removing, selecting and resizing lead to Arrange, which places the buttons anew; only
 * SetCurrentIndex reports a change of tab.
 */
#include "setup/windows/CKDV20TabHeader.h"

#include <QButtonGroup>
#include <QPushButton>

CKDV20TabHeader::CKDV20TabHeader(QWidget* parent) : QWidget(parent), group_(new QButtonGroup(this)) {
  group_->setExclusive(true);
  // idClicked comes from clicks but not from setChecked, so the setChecked in SetCurrentIndex does
  // not call it again.
  connect(group_, &QButtonGroup::idClicked, this, &CKDV20TabHeader::SetCurrentIndex);
}

int CKDV20TabHeader::AddTab(const QString& text) {
  auto* tab = new QPushButton(text, this);
  tab->setCheckable(true);
  // A tab is no default button of its sheet.
  tab->setAutoDefault(false);
  tab->setFocusPolicy(Qt::TabFocus);
  const int index = Count();
  group_->addButton(tab, index);
  tabs_.push_back(tab);
  // The first tab becomes current without a signal.
  if (current_ < 0) {
    current_ = index;
    tab->setChecked(true);
  }
  updateGeometry();
  Arrange();
  return index;
}

void CKDV20TabHeader::RemoveTab(int index) {
  if (index < 0 || index >= Count()) return;
  QAbstractButton* tab = Tab(index);
  group_->removeButton(tab);
  delete tab;
  tabs_.erase(tabs_.begin() + index);
  // The ids after the gap move down with the vector; otherwise a click would select the neighbour.
  for (int i = index; i < Count(); ++i) group_->setId(Tab(i), i);
  // With three tabs and current 2, removing 0 or 2 gives 1; with current 1, removing 1 keeps 1,
  // now the former tab 2. Removing the last one left gives -1, for no tab.
  if (current_ > index || current_ >= Count()) --current_;
  if (current_ >= 0) Tab(current_)->setChecked(true);
  updateGeometry();
  Arrange();
}

void CKDV20TabHeader::SetCurrentIndex(int index) {
  if (index < 0 || index >= Count()) return;
  Tab(index)->setChecked(true);
  if (index == current_) return;
  current_ = index;
  Arrange();
  emit currentChanged(index);
}

QSize CKDV20TabHeader::sizeHint() const { return {4 * 120 + 8, std::max(Rows(), 1) * kTabHeight}; }

void CKDV20TabHeader::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Arrange();
}

void CKDV20TabHeader::Arrange() {
  const int rows = Rows();
  const int selectedRow = current_ < 0 ? 0 : current_ / kPerRow;
  const int width = TabWidth();
  for (int i = 0; i < Count(); ++i) {
    // With 8 tabs and tab 1 selected, row 0 goes to place 1 and row 1 to place 0.
    const int row = i / kPerRow;
    // The selected row goes last, the others keep their order above it.
    const int place = row == selectedRow ? rows - 1 : (row < selectedRow ? row : row - 1);
    Tab(i)->setGeometry(4 + (i % kPerRow) * width, place * kTabHeight, width, kTabHeight);
  }
}
