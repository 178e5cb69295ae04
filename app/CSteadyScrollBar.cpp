#include "app/CSteadyScrollBar.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

CSteadyScrollBar::CSteadyScrollBar(Qt::Orientation orientation, QWidget* parent) : QScrollBar(orientation, parent) {}

CSteadyScrollBar::Look CSteadyScrollBar::LookOf(const QStyleOptionSlider& option) const {
  Look look;
  look.size = size();
  look.slider = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
  // Some styles grey an arrow out at its end.
  look.atMinimum = option.sliderValue == option.minimum;
  look.atMaximum = option.sliderValue == option.maximum;
  look.state = static_cast<int>(option.state);
  look.palette = option.palette.cacheKey();
  return look;
}

bool CSteadyScrollBar::Untouched() const {
  // Under the mouse or held, the bar shows which part is hovered or pressed.
  return !underMouse() && QGuiApplication::mouseButtons() == Qt::NoButton && !isSliderDown();
}

bool CSteadyScrollBar::event(QEvent* event) {
  // Anything but a paint may change how the bar looks: the style, a hover, a press.
  if (event->type() != QEvent::Paint) pictureValid_ = false;
  return QScrollBar::event(event);
}

void CSteadyScrollBar::paintEvent(QPaintEvent* event) {
  if (!Untouched()) {
    pictureValid_ = false;
    QScrollBar::paintEvent(event);
    return;
  }
  QStyleOptionSlider option;
  initStyleOption(&option);
  option.subControls = QStyle::SC_All;
  const Look look = LookOf(option);
  if (!pictureValid_ || !(look == pictured_)) {
    const qreal ratio = devicePixelRatioF();
    picture_ = QPixmap(size() * ratio);
    picture_.setDevicePixelRatio(ratio);
    picture_.fill(Qt::transparent);
    QPainter painter(&picture_);
    style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, this);
    pictured_ = look;
    pictureValid_ = true;
  }
  QPainter(this).drawPixmap(0, 0, picture_);
}
