#pragma once
#include <QDialog>

class QCheckBox;
class QGroupBox;

// The modal choice of what goes with a transfer: the parameter setup, the
// user registers up to a highest index, the X registers. The caller sets
// the members before exec() and reads the results after OK.
class CSendWithProgramDlg : public QDialog {
  Q_OBJECT
public:
  explicit CSendWithProgramDlg(QWidget* parent = nullptr);

  int m_WithProgram = 0;  // "... With Program" or "... With Parameters"
  int m_SetupEnabled = 1;
  int m_UserRegistersEnabled = 0;
  int m_XRegistersEnabled = 0;
  int m_Sending = 0;  // "Send ..." or "Get ..."
  int m_HighestUserRegister = 0;
  int m_Setup = 0;
  int m_UserRegisters = 0;
  int m_XRegisters = 0;

  void accept() override;
  // Opening shows the members; before the window takes its size from the texts.
  void setVisible(bool visible) override;

private:
  QGroupBox* group_;
  QCheckBox* setup_;
  QCheckBox* userRegisters_;
  QCheckBox* xRegisters_;
};
