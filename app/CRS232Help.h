#pragma once
#include <QDialog>

// The RS232 wiring between the computer and the first controller.
class CRS232Help : public QDialog {
  Q_OBJECT
public:
  explicit CRS232Help(QWidget* parent = nullptr);
};
