#pragma once
#include <QDialog>

// What to check when the communication fails, with the two wiring diagrams
// a button each.
class CINTERFACEHELP : public QDialog {
  Q_OBJECT
public:
  explicit CINTERFACEHELP(QWidget* parent = nullptr);
};
