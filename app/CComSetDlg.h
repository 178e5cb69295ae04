#pragma once
#include <QDialog>

class CControllerBus;
class QButtonGroup;
class QComboBox;

// The serial port settings of the bus: port (or none), baud rate, data bits,
// parity and stop bits. OK applies them; settings the port refuses are
// reverted by the bus and shown again, and the dialog stays open.
class CComSetDlg : public QDialog {
  Q_OBJECT
public:
  explicit CComSetDlg(CControllerBus* bus, QWidget* parent = nullptr);

  void accept() override;

protected:
  void showEvent(QShowEvent* event) override;

private:
  void LoadFromBus();

  CControllerBus* bus_;
  QButtonGroup* port_;
  QButtonGroup* type_;
  QComboBox* baud_;
  QComboBox* dataBits_;
  QComboBox* parity_;
  QComboBox* stopBits_;
};
