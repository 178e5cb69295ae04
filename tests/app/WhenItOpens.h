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
// modal windows open before it.
inline void ClickWhenShown(const char* button) {
  auto* timer = new QTimer(qApp);
  timer->setInterval(0);
  QObject::connect(timer, &QTimer::timeout, [timer, button] {
    QWidget* window = QApplication::activeModalWidget();
    auto* push = window ? window->findChild<QPushButton*>(button) : nullptr;
    if (!push) return;
    timer->stop();
    timer->deleteLater();
    QTest::mouseClick(push, Qt::LeftButton);
  });
  timer->start();
}

}  // namespace apptest
