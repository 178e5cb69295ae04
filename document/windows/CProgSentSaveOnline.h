#pragma once
#include <QDialog>

class QLabel;
class QRadioButton;

// The modal question after a program was sent: save it, run it, open the
// online editor, and whether the controller starts it at power up. exec()
// gives the id of the button, or kCancel.
class CProgSentSaveOnline : public QDialog {
  Q_OBJECT
public:
  static constexpr int kSave = 4;
  static constexpr int kCancel = 2;
  static constexpr int kOnlineEditor = 1344;
  static constexpr int kSaveAndReset = 1346;
  static constexpr int kSaveOnlineEditor = 1347;
  static constexpr int kRunProgram = 1348;

  explicit CProgSentSaveOnline(QWidget* parent = nullptr);

  // A binary program is saved as it is sent; the text then says so.
  void SetProgramSaved();

  // The power-up choice: -1 none, 0 "No", 1 "Yes"; shown when the dialog
  // opens, read back by every way out.
  int m_RunAtPowerUp = -1;

  void reject() override;

protected:
  void showEvent(QShowEvent* event) override;

private:
  void ReadBack();

  QLabel* text_;
  QRadioButton* no_;
  QRadioButton* yes_;
};
