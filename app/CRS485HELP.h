#pragma once
#include <QDialog>

// The RS485 wiring of a line of controllers, with the terminator on the last.
class CRS485HELP : public QDialog {
  Q_OBJECT
public:
  explicit CRS485HELP(QWidget* parent = nullptr);
};
