#pragma once
#include <QObject>

class QScrollBar;
class QWidget;

// The mouse wheel anywhere over a list of rows moves the list's scroll bar,
// as it does over the bar itself; a row's drop-down list or field does not
// take the turn for its own value.
class CWheelToBar : public QObject {
  Q_OBJECT
public:
  // Owned by area; the rows may come after it.
  CWheelToBar(QWidget& area, QScrollBar& bar);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void Watch(QObject& object);

  QScrollBar& bar_;
};
