#pragma once
#include <map>

#include <QToolBar>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

// The document bar: family, checksum and address of the current controller,
// and the commands of the active program document.
class CDocumentBar : public QToolBar {
  Q_OBJECT
public:
  explicit CDocumentBar(QWidget* parent = nullptr);

  QComboBox* Family() const { return family_; }
  QCheckBox* Checksum() const { return checksum_; }
  QLineEdit* Address() const { return address_; }
  QSpinBox* Spin() const { return spin_; }
  // Shows address as "%i" without counting as a change by the user.
  void ShowAddress(int address);
  void ShowChecksum(bool on);
  // A family the list does not hold selects "TQW35x".
  void SelectFamily(const QString& family);
  // The state of a command button; ids without a button are ignored.
  void ShowCommand(int id, bool enabled, bool checked, const QString& text);

signals:
  void addressEdited(const QString& text);
  void checksumClicked(bool on);
  void commandClicked(int id);

private:
  QPushButton* AddButton(QWidget* box, int id, const QString& text, bool checkable = false);

  QComboBox* family_;
  QCheckBox* checksum_;
  QLineEdit* address_;
  QSpinBox* spin_;
  std::map<int, QPushButton*> buttons_;
};
