#pragma once
#include <QDialog>

class QLineEdit;

// "Add command": one command for the poll list.
class CDlgPollListAdd : public QDialog {
  Q_OBJECT
public:
  explicit CDlgPollListAdd(QWidget* parent);

  QString Command() const;

private:
  QLineEdit* command_ = nullptr;
};
