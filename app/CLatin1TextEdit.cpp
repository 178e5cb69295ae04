#include "app/CLatin1TextEdit.h"

#include <QMimeData>
#include <QTextCursor>

#include "app/PasteText.h"

CLatin1TextEdit::CLatin1TextEdit(QWidget* parent) : QPlainTextEdit(parent) {}

bool CLatin1TextEdit::canInsertFromMimeData(const QMimeData* source) const {
  return source != nullptr && source->hasText();
}

void CLatin1TextEdit::insertFromMimeData(const QMimeData* source) {
  if (isReadOnly()) return;
  const QString lines = pastetext::Latin1Lines(pastetext::Offered(source));
  if (lines.isEmpty()) return;
  InsertPasted(lines);
}

void CLatin1TextEdit::InsertPasted(const QString& lines) {
  QTextCursor cursor = textCursor();
  cursor.insertText(lines);
  setTextCursor(cursor);
  ensureCursorVisible();
}
