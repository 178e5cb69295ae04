#pragma once
#include <functional>

#include <QScrollBar>

#include "setup/CIndexWindow.h"

// The bar of a register grid: it moves its window of rows by the window's
// own steps and says when the rows must be shown again.
class CIndexScrollBar : public QScrollBar {
  Q_OBJECT
public:
  CIndexScrollBar(int rows, int pageStep, int firstEditable, QWidget* parent = nullptr,
                  Qt::Orientation orientation = Qt::Vertical);

  const CIndexWindow& Window() const { return window_; }
  // The list's length: the bar's extent follows it.
  void SetCount(int count);
  // Runs before every move, while the rows still show their old indices.
  void SetBeforeMove(std::function<void()> commit) { beforeMove_ = std::move(commit); }

signals:
  void Moved();

private:
  void OnAction(int action);
  void OnValue(int value);

  CIndexWindow window_;
  std::function<void()> beforeMove_;
};
