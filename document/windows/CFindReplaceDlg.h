#pragma once
#include <QDialog>
#include <QTextDocument>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QGroupBox;

// The Edit menu's "Find..." and "Replace...": modeless, one per editor,
// remembering its texts while the editor lives.
class CFindReplaceDlg : public QDialog {
  Q_OBJECT
public:
  // The editor's dialog, made on first use, in the mode asked for and shown.
  static CFindReplaceDlg* Open(QPlainTextEdit& editor, bool replace);

  bool IsReplaceMode() const { return replace_; }

  // Each tells the user when the string is not in the text.
  bool FindNext();
  void ReplaceCurrent();
  int ReplaceAll();

private:
  CFindReplaceDlg(QPlainTextEdit& editor);
  void SetReplaceMode(bool replace);
  void TakeSelection();
  void UpdateButtons();
  QTextDocument::FindFlags Flags(bool backward) const;
  bool SelectionMatches() const;
  void NotFound() const;

  QPlainTextEdit& editor_;
  bool replace_ = false;
  QLineEdit* findWhat_ = nullptr;
  QLabel* replaceLabel_ = nullptr;
  QLineEdit* replaceWith_ = nullptr;
  QCheckBox* wholeWord_ = nullptr;
  QCheckBox* matchCase_ = nullptr;
  QGroupBox* direction_ = nullptr;
  QRadioButton* up_ = nullptr;
  QPushButton* findNext_ = nullptr;
  QPushButton* replaceButton_ = nullptr;
  QPushButton* replaceAll_ = nullptr;
};
