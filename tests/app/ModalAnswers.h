#pragma once
// Answers each modal window once, as it opens, through any event loops:
// answer acts on the window and says whether it was answered (one that was
// not is offered again at the next turn of the loop).
#include <functional>

#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace apptest {

class ModalAnswers {
public:
  explicit ModalAnswers(std::function<bool(QWidget&)> answer);

  // Clicks the named button of the window, if it has one.
  static bool Click(QWidget& window, const char* button);

private:
  void Next();

  std::function<bool(QWidget&)> answer_;
  QTimer timer_;
  QPointer<QWidget> last_;  // a window opened later may take the freed one's place
};

}  // namespace apptest
