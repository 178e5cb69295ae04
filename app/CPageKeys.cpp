/*
 * Four key sequences on one window all end in a single callback that gets +1 or -1. The object is
 * a child of the window, so both end together.
 */
#include "app/CPageKeys.h"

#include <QAbstractButton>
#include <QShortcut>
#include <QWidget>

CPageKeys::CPageKeys(QWidget& window, std::function<void(int step)> turn) : QObject(&window), turn_(std::move(turn)) {
  // Ctrl+Shift+Tab also stands for the back-tab key the keyboard sends with Shift.
  Add(window, "Ctrl+Tab", 1);
  Add(window, "Ctrl+PgDown", 1);
  Add(window, "Ctrl+Shift+Tab", -1);
  Add(window, "Ctrl+PgUp", -1);
}

void CPageKeys::Add(QWidget& window, const char* keys, int step) {
  auto* shortcut = new QShortcut(QKeySequence(QString::fromLatin1(keys)), &window);
  shortcut->setContext(Qt::WindowShortcut);
  connect(shortcut, &QShortcut::activated, this, [this, step] { turn_(step); });
}

CPageKeys* CPageKeys::ForWizard(QWidget& window, QAbstractButton& back, QAbstractButton& next) {
  return new CPageKeys(window, [&window, &back, &next](int step) {
    QAbstractButton& button = step > 0 ? next : back;
    // click() would still fire on a button that is merely hidden, so visibility is tested as well.
    if (button.isEnabled() && button.isVisibleTo(&window)) button.click();
  });
}

int CPageKeys::Wrapped(int current, int step, int count) {
  if (count <= 0) return current;
  // The second modulo lifts a negative remainder: page 0 of 4 with step -1 gives -1, then 3.
  return ((current + step) % count + count) % count;
}
