#pragma once
#include <string>

#include "app/CFileDialog.h"

class QLineEdit;

// The file dialog of parameter-set files, with a "Description" field below
// the standard controls: an open dialog shows the name stored in the file
// the user points at; a save dialog lets the user type one.
class CMyFileOpen95Dlg : public CFileDialog {
  Q_OBJECT
public:
  static constexpr std::size_t kMaxDescription = 4095;

  // filter in the file dialog's own form, "Parameter sets (*.set);;All files (*)".
  CMyFileOpen95Dlg(bool open, const QString& defaultExtension, const QString& fileName, const QString& filter,
                   QWidget* parent = nullptr);

  // Latin-1; shown when the dialog opens, taken from the field when the user confirms.
  std::string m_szDescription = "No name";

  void setVisible(bool visible) override;
  void accept() override;

private:
  void ShowDescriptionOf(const QString& path);

  bool open_;
  QLineEdit* description_;
};
