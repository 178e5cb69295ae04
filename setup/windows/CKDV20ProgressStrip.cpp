/*
 * Paints a row or two of progress bars from percentages held in the model. SetPercent stores a
 * value and schedules a repaint; paintEvent asks for the selected tab afresh on each paint, so a
 * tab change shows once the strip is painted again.
 */
#include "setup/windows/CKDV20ProgressStrip.h"

#include <QPainter>

CKDV20ProgressStrip::CKDV20ProgressStrip(std::function<int()> currentTab, QWidget* parent, int slots)
    : QWidget(parent), currentTab_(std::move(currentTab)), slots_(slots) {
  // Up to half the model's slots fit in one bar's height.
  setFixedHeight(slots_ > CProgressStripModel::kSlots / 2 ? CProgressStripModel::kHeight
                                                          : CProgressStripModel::kBarHeight);
}

void CKDV20ProgressStrip::SetPercent(int slot, int percent) {
  model_.SetPercent(slot, percent);
  update();
}

void CKDV20ProgressStrip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int tab = currentTab_ ? currentTab_() : 0;
  const QColor face = palette().color(QPalette::Button);
  const QColor filled = palette().color(QPalette::Highlight);
  for (int slot = 1; slot <= slots_; ++slot) {
    const CProgressStripModel::Bar bar = model_.BarOf(slot, tab);
    // The two rectangles meet at bar.x + bar.filled and together cover kBarLength.
    painter.fillRect(bar.x, bar.y, bar.filled, CProgressStripModel::kBarHeight, filled);
    painter.fillRect(bar.x + bar.filled, bar.y, CProgressStripModel::kBarLength - bar.filled,
                     CProgressStripModel::kBarHeight, face);
  }
}
