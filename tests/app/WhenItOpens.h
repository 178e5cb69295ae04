#pragma once
#include <functional>

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace apptest {

// Runs act on the modal window that opens next, then clicks its button.
inline void WhenItOpens(const char* button, std::function<void(QWidget&)> act) {
  QTimer::singleShot(0, [button, act] {
    QWidget* window = QApplication::activeModalWidget();
    ASSERT_NE(window, nullptr);
    act(*window);
    auto* push = window->findChild<QPushButton*>(button);
    ASSERT_NE(push, nullptr) << button;
    QTest::mouseClick(push, Qt::LeftButton);
  });
}

// Clicks the button of the next modal window that has it, however many
// modal windows open before it; then runs then, if given.
inline void ClickWhenShown(const char* button, std::function<void()> then = {}) {
  auto* timer = new QTimer(qApp);
  timer->setInterval(0);
  QObject::connect(timer, &QTimer::timeout, [timer, button, then] {
    QWidget* window = QApplication::activeModalWidget();
    auto* push = window ? window->findChild<QPushButton*>(button) : nullptr;
    if (!push) return;
    timer->stop();
    timer->deleteLater();
    QTest::mouseClick(push, Qt::LeftButton);
    if (then) then();
  });
  timer->start();
}

// Runs act on the first modal window of type Dialog to open, waiting for it
// through any event loops that come before.
template <typename Dialog>
void WhenModalOpens(std::function<void(Dialog&)> act) {
  auto* timer = new QTimer(qApp);
  timer->setInterval(0);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    timer->stop();
    timer->deleteLater();
    act(*dialog);
  });
  timer->start();
}

}  // namespace apptest
