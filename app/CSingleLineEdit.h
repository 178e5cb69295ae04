#pragma once
#include <QLineEdit>

// Every one-line field of QV whose text is kept or sent. Whatever route the
// text takes (keys, an input method, paste, drop, or the program), the field
// holds no line break: of a text with line breaks only its first line goes in
// at the caret, as the rest would become a line, a parameter or a command
// nobody typed. A Latin-1 field also refuses the letters Latin-1 lacks, so
// what it shows is what reaches the file or the controller. Dropped files
// open as documents instead.
class CSingleLineEdit : public QLineEdit {
  Q_OBJECT
public:
  // Latin1: commands, names and texts kept as one byte a letter. FileName:
  // a name or path, which the file system keeps in any letter.
  enum class Letters { Latin1, FileName };

  explicit CSingleLineEdit(QWidget* parent = nullptr, Letters letters = Letters::Latin1);
  CSingleLineEdit(const QString& text, QWidget* parent, Letters letters = Letters::Latin1);

  // The same rule for a field QV does not make itself, such as a file dialog's.
  static void KeepOneLine(QLineEdit& edit, Letters letters);
};
