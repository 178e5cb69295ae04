#pragma once
#include <QDialog>

class QLineEdit;

// "Goto line": asks for a line number, counted from 0.
class CGotoLineDlg : public QDialog {
  Q_OBJECT
public:
  explicit CGotoLineDlg(QWidget* parent = nullptr);

  int m_nLine = 0;

  void accept() override;

protected:
  void showEvent(QShowEvent* event) override;

private:
  QLineEdit* line_ = nullptr;
};
