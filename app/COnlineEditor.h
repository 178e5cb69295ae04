#pragma once
#include <cstdint>

#include <QDialog>

class CControllerBus;
class CMainFrame;
class CTermEdit;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// The modeless "Online editor": a terminal to one controller, chosen in its
// own address box, with the buttons for its checksum mode, its parameter
// sheet, halting it and clearing the terminal. Enter never closes it.
class COnlineEditor : public QDialog {
  Q_OBJECT
public:
  static constexpr int kMinWidth = 500;
  static constexpr int kMinHeight = 300;

  // frame: where the parameter sheet opens; without one "Parameter &Setup" rests.
  COnlineEditor(CControllerBus* bus, CMainFrame* frame);
  ~COnlineEditor() override;

  void SetAddress(std::uint8_t address);
  // The labels, the checksum box and the buttons again, for the box's address.
  void RefreshController();
  std::uint8_t Address() const;

  CTermEdit* Terminal() const { return terminal_; }
  QPushButton* HaltButton() const { return halt_; }
  QPushButton* SetupButton() const { return setup_; }

signals:
  void visibilityChanged(bool visible);

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void CreateControls();
  QPushButton* AddButton(int id, const QString& text);
  void OnAddressEdited();
  void UpdateButtons();
  void ArrangeControls();
  void OnChecksum();
  void OnSetup();
  void OnHalt();
  void OnClear();

  CControllerBus* bus_;
  CMainFrame* frame_;
  CTermEdit* terminal_ = nullptr;
  QCheckBox* checksum_ = nullptr;
  QLabel* addressLabel_ = nullptr;
  QLineEdit* address_ = nullptr;
  QSpinBox* spin_ = nullptr;
  QLabel* familyLabel_ = nullptr;
  QLabel* family_ = nullptr;
  QLabel* typeLabel_ = nullptr;
  QLabel* model_ = nullptr;
  QPushButton* halt_ = nullptr;
  QPushButton* setup_ = nullptr;
  QPushButton* clear_ = nullptr;
  QPushButton* close_ = nullptr;
};
