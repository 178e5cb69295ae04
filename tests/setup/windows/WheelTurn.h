#pragma once
#include <utility>

#include <QApplication>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>

namespace wheelturn {

// One notch of the mouse wheel, towards the user, over the widget.
inline void NotchDown(QWidget& over) {
  const QPointF at(4, 4);
  QWheelEvent turn(at, over.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
  QApplication::sendEvent(&over, &turn);
}

// Where one notch over the widget leaves the bar, and where one notch over the
// bar itself does, both from where the bar stands now.
inline std::pair<int, int> NotchOverAndOnTheBar(QWidget& over, QScrollBar& bar) {
  const int start = bar.value();
  NotchDown(over);
  const int overRow = bar.value();
  bar.setValue(start);
  NotchDown(bar);
  return {overRow, bar.value()};
}

}  // namespace wheelturn
