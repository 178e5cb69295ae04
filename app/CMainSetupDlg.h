#pragma once
#include <QDialog>

class CFrameSettings;
class QComboBox;
class QLineEdit;
class QSpinBox;

// The configured controller: its bus address and family. OK stores both in
// the frame's settings.
class CMainSetupDlg : public QDialog {
  Q_OBJECT
public:
  explicit CMainSetupDlg(CFrameSettings& settings, QWidget* parent = nullptr);

  void accept() override;

  // The address the edit's digits give; anything past a byte is taken as 255.
  static int AddressFromText(const QString& text);

private:
  CFrameSettings& settings_;
  QLineEdit* address_;
  QSpinBox* spin_;
  QComboBox* family_;
};
