#pragma once
#include <functional>

#include <QObject>

class QAbstractButton;
class QWidget;

// The keys with which a property sheet changes its page from anywhere in its
// window: Ctrl+Tab and Ctrl+PageDown one page on, Ctrl+Shift+Tab and
// Ctrl+PageUp one page back.
class CPageKeys : public QObject {
  Q_OBJECT
public:
  // turn gets +1 or -1.
  CPageKeys(QWidget& window, std::function<void(int step)> turn);

  // A wizard turns only as its buttons would: on when Next is offered, back when Back is.
  static CPageKeys* ForWizard(QWidget& window, QAbstractButton& back, QAbstractButton& next);
  // On from the last page to the first and back from the first to the last, as a sheet's tabs do.
  static int Wrapped(int current, int step, int count);

private:
  void Add(QWidget& window, const char* keys, int step);

  std::function<void(int)> turn_;
};
