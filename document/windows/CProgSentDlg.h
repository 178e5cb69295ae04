#pragma once
#include <QDialog>

class QTimer;

// A modal notice ("Program read", ...) that closes itself with OK one
// second after it opened.
class CProgSentDlg : public QDialog {
  Q_OBJECT
public:
  static constexpr int kShowMs = 1000;

  CProgSentDlg(QWidget* parent, const QString& text);

protected:
  void showEvent(QShowEvent* event) override;

private:
  QTimer* timer_;
};
