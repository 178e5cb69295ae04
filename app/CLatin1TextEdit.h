#pragma once
#include <QPlainTextEdit>

// A multi-line field whose text is kept as Latin-1 bytes (the terminal, the
// program editor, the recipe editor). Every paste (keys, menu, middle button,
// drop) takes the offered plain text only, as the field can keep it, and
// clipboard data without text change nothing. Dropped files open as
// documents instead. Qt's own paste of data that
// offer no format at all, as the X clipboard without an owner does, crashes.
// A letter Latin-1 lacks is refused as it comes, by key or input method, so
// no letter shows that the file or the wire would not hold.
class CLatin1TextEdit : public QPlainTextEdit {
  Q_OBJECT
public:
  explicit CLatin1TextEdit(QWidget* parent = nullptr);

protected:
  bool event(QEvent* event) override;
  bool canInsertFromMimeData(const QMimeData* source) const override;
  void insertFromMimeData(const QMimeData* source) override;
  // lines: Latin-1, each line break one '\n'; replaces the selection at the caret.
  virtual void InsertPasted(const QString& lines);
};
