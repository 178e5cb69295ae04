/*
 * Turns a scroll bar's actions into the steps of an index window and reports when that window has
 * moved. An action first corrects the slider position, the resulting value change then moves the
 * window, and Moved follows only if the window accepts the move.
 */
#include "setup/windows/CIndexScrollBar.h"

#include <QSignalBlocker>

namespace {

CIndexWindow::Scroll ScrollOf(int action) {
  using Scroll = CIndexWindow::Scroll;
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub: return Scroll::LineUp;
    case QAbstractSlider::SliderSingleStepAdd: return Scroll::LineDown;
    case QAbstractSlider::SliderPageStepSub: return Scroll::PageUp;
    case QAbstractSlider::SliderPageStepAdd: return Scroll::PageDown;
    case QAbstractSlider::SliderToMinimum: return Scroll::Top;
    case QAbstractSlider::SliderToMaximum: return Scroll::Bottom;
    case QAbstractSlider::SliderMove: return Scroll::Thumb;
    default: return Scroll::EndScroll;
  }
}

}  // namespace

CIndexScrollBar::CIndexScrollBar(int rows, int pageStep, int firstEditable, QWidget* parent,
                                 Qt::Orientation orientation)
    : QScrollBar(orientation, parent), window_(rows, pageStep, firstEditable) {
  // The edit being typed in keeps the focus, so a scroll can commit it.
  setFocusPolicy(Qt::NoFocus);
  setSingleStep(1);
  setPageStep(pageStep);
  setRange(0, 0);
  connect(this, &QAbstractSlider::actionTriggered, this, &CIndexScrollBar::OnAction);
  connect(this, &QAbstractSlider::valueChanged, this, &CIndexScrollBar::OnValue);
}

void CIndexScrollBar::SetCount(int count) {
  window_.SetCount(count);
  // With signals on, the new range or value would reach OnValue and run the commit callback. Moved
  // is therefore not emitted here, and the caller has to redraw the rows itself.
  const QSignalBlocker quiet(this);
  setRange(0, window_.LastFirst());
  setValue(window_.First());
}

// The slider has already moved by its own step; the window's step replaces it.
void CIndexScrollBar::OnAction(int action) {
  // Qt takes the slider position as the new value after this signal, so the corrected position is
  // what arrives in OnValue.
  setSliderPosition(window_.Target(ScrollOf(action), sliderPosition()));
}

void CIndexScrollBar::OnValue(int value) {
  if (window_.ScrollTo(value, beforeMove_)) emit Moved();
}
