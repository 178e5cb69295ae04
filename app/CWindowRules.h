#pragma once
#include <vector>

#include <QObject>

class QWidget;

// What every window of QV keeps to whenever it shows: it is wide enough for
// its whole title beside the window manager's buttons, and Tab goes through
// its controls in the order they are seen, row by row, a group box or page as
// one block, a page of a sheet as it comes on show. The main frame installs it
// for the whole program; a window that shows or hides controls while it is
// open orders them again itself.
class CWindowRules : public QObject {
  Q_OBJECT
public:
  // Room the title bar needs beside the title: the window's icon and its buttons.
  static constexpr int kTitleDecoration = 120;

  explicit CWindowRules(QObject* parent = nullptr);

  // Letters of a title that the window manager keeps in sight at its smallest.
  static constexpr int kLettersAtSmallest = 3;

  // The width a title needs in the title bar's bold font.
  static int TitleWidth(const QString& title);
  // The window manager's smallest window for a title: its buttons and the first letters.
  static int SmallestWidth(const QString& title);
  static void FitTitle(QWidget& window);
  static void OrderTabs(QWidget& window);
  // The controls that take Tab within container, in the order they are seen.
  static std::vector<QWidget*> VisualOrder(QWidget& container);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};
