#include "app/CWindowRules.h"

#include <algorithm>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QLayout>
#include <QStackedWidget>
#include <QWidget>

namespace {

bool TakesTab(const QWidget& widget) { return (widget.focusPolicy() & Qt::TabFocus) == Qt::TabFocus; }

// A control keeps its own inner widgets (a spin box's edit, a combo box's list).
bool IsControl(const QWidget& widget) {
  return TakesTab(widget) || qobject_cast<const QAbstractSpinBox*>(&widget) || qobject_cast<const QComboBox*>(&widget);
}

bool HoldsControls(const QWidget& widget) {
  if (IsControl(widget)) return true;
  for (const QWidget* child : widget.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (!child->isWindow() && HoldsControls(*child)) return true;
  }
  return false;
}

// Top to bottom in rows, a row being what starts above the middle of its first
// member; left to right within a row.
void SortByRows(std::vector<QWidget*>& widgets) {
  std::stable_sort(widgets.begin(), widgets.end(), [](const QWidget* a, const QWidget* b) { return a->y() < b->y(); });
  auto rowStart = widgets.begin();
  while (rowStart != widgets.end()) {
    const int middle = (*rowStart)->y() + (*rowStart)->height() / 2;
    auto rowEnd = std::find_if(rowStart, widgets.end(), [middle](const QWidget* w) { return w->y() >= middle; });
    if (rowEnd == rowStart) ++rowEnd;
    std::stable_sort(rowStart, rowEnd, [](const QWidget* a, const QWidget* b) { return a->x() < b->x(); });
    rowStart = rowEnd;
  }
}

// Pages not on show and what lies in them were never laid out: lay them out
// where they will show.
void LayOut(QWidget& container) {
  if (auto* stack = qobject_cast<QStackedWidget*>(&container)) {
    for (int i = 0; i < stack->count(); ++i) stack->widget(i)->setGeometry(stack->contentsRect());
  }
  if (QLayout* layout = container.layout()) {
    layout->invalidate();
    layout->activate();
  }
}

void Collect(QWidget& container, std::vector<QWidget*>& out) {
  LayOut(container);
  std::vector<QWidget*> children;
  for (QWidget* child : container.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    // Hidden ones have no place to be seen at and Tab passes them, but a sheet's
    // pages each take their turn in the same place.
    const bool page = qobject_cast<QStackedWidget*>(&container) != nullptr;
    if (!child->isWindow() && (page || !child->isHidden()) && HoldsControls(*child)) children.push_back(child);
  }
  SortByRows(children);
  for (QWidget* child : children) {
    if (IsControl(*child)) {
      out.push_back(child);
    } else {
      Collect(*child, out);
    }
  }
}

}  // namespace

CWindowRules::CWindowRules(QObject* parent) : QObject(parent) {}

int CWindowRules::TitleWidth(const QString& title) {
  QFont font = QApplication::font();
  font.setBold(true);
  return QFontMetrics(font).horizontalAdvance(title) + kTitleDecoration;
}

int CWindowRules::SmallestWidth(const QString& title) {
  return TitleWidth(title.left(kLettersAtSmallest) + QStringLiteral("..."));
}

void CWindowRules::FitTitle(QWidget& window) {
  const int needed = TitleWidth(window.windowTitle());
  if (window.width() >= needed) return;
  if (window.maximumWidth() < needed) window.setMaximumWidth(needed);
  if (window.minimumWidth() == window.maximumWidth() || window.minimumWidth() > needed) {
    window.setMinimumWidth(needed);
  }
  window.resize(needed, window.height());
}

std::vector<QWidget*> CWindowRules::VisualOrder(QWidget& container) {
  std::vector<QWidget*> order;
  Collect(container, order);
  return order;
}

void CWindowRules::OrderTabs(QWidget& window) {
  const std::vector<QWidget*> order = VisualOrder(window);
  for (std::size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

bool CWindowRules::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if ((type != QEvent::Show && type != QEvent::WindowTitleChange) || !watched->isWidgetType()) return false;
  auto* widget = static_cast<QWidget*>(watched);
  // A page of a sheet or wizard is laid out only as it comes on show.
  if (type == QEvent::Show && !widget->isWindow() && qobject_cast<QStackedWidget*>(widget->parentWidget())) {
    OrderTabs(*widget->window());
    return false;
  }
  const Qt::WindowType kind = widget->windowType();
  if (!widget->isWindow() || (kind != Qt::Window && kind != Qt::Dialog)) return false;
  FitTitle(*widget);
  if (type == QEvent::Show) OrderTabs(*widget);
  return false;
}
