/*
 * Filters the events of an area and the widgets below it, and passes wheel events to one scroll
 * bar. Children added later are picked up through ChildAdded.
 */
#include "setup/windows/CWheelToBar.h"

#include <QApplication>
#include <QChildEvent>
#include <QScrollBar>
#include <QWidget>

CWheelToBar::CWheelToBar(QWidget& area, QScrollBar& bar) : QObject(&area), bar_(bar) { Watch(area); }

void CWheelToBar::Watch(QObject& object) {
  // The bar itself stays unwatched, or the wheel event sent to it would come back here.
  if (&object == &bar_ || !object.isWidgetType()) return;
  object.installEventFilter(this);
  for (QObject* child : object.children()) Watch(*child);
}

bool CWheelToBar::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ChildAdded) {
    if (QObject* child = static_cast<QChildEvent*>(event)->child()) Watch(*child);
    return false;
  }
  if (event->type() != QEvent::Wheel || watched == &bar_) return false;
  // An open drop-down list is a window of its own and scrolls itself.
  const auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || widget->window() != bar_.window()) return false;
  QApplication::sendEvent(&bar_, event);
  // Stops the event here, so that the widget under the pointer does not change its value as well.
  return true;
}
