/*
 * A zero-interval timer looks for the active modal window at each turn of the loop, nested loops
 * included, and hands a new one to the callback.
 */
#include "tests/app/ModalAnswers.h"

#include <utility>

#include <QApplication>
#include <QPushButton>

namespace apptest {

ModalAnswers::ModalAnswers(std::function<bool(QWidget&)> answer) : answer_(std::move(answer)) {
  timer_.setInterval(0);
  QObject::connect(&timer_, &QTimer::timeout, [this] { Next(); });
  timer_.start();
}

bool ModalAnswers::Click(QWidget& window, const char* button) {
  auto* push = window.findChild<QPushButton*>(button);
  if (!push) return false;
  push->click();
  return true;
}

void ModalAnswers::Next() {
  QWidget* window = QApplication::activeModalWidget();
  if (!window || window == last_) return;
  // Taken before the answer: a click may turn the loop inside it.
  const QPointer<QWidget> before = last_;
  // Set first, so a nested loop does not offer this window again.
  last_ = window;
  if (!answer_(*window)) last_ = before;
}

}  // namespace apptest
