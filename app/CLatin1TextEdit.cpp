/*
 * Keeps text that Latin-1 cannot hold out of an editor. Keys and input method commits are filtered
 * in event, while pasted text is converted in insertFromMimeData and handed to InsertPasted, which
 * a derived field can override.
 */
#include "app/CLatin1TextEdit.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>

#include "app/CFileDropTarget.h"
#include "app/FileNames.h"
#include "app/PasteText.h"

// Drops arrive at the viewport rather than the edit, so the filter goes there.
CLatin1TextEdit::CLatin1TextEdit(QWidget* parent) : QPlainTextEdit(parent) { CFileDropTarget::Install(*viewport()); }

// Here rather than in the key handler, so that the fields built on this one
// see no refused key either.
bool CLatin1TextEdit::event(QEvent* event) {
  if (event->type() == QEvent::KeyPress && !IsLatin1(static_cast<QKeyEvent*>(event)->text())) {
    event->accept();
    return true;
  }
  if (event->type() == QEvent::InputMethod) {
    auto* input = static_cast<QInputMethodEvent*>(event);
    if (!IsLatin1(input->commitString())) {
      // The composition text and its attributes pass unchanged; only the committed text is
      // reduced.
      QInputMethodEvent kept(input->preeditString(), input->attributes());
      kept.setCommitString(Latin1Text(Latin1Bytes(input->commitString())), input->replacementStart(),
                           input->replacementLength());
      return QPlainTextEdit::event(&kept);
    }
  }
  return QPlainTextEdit::event(event);
}

bool CLatin1TextEdit::canInsertFromMimeData(const QMimeData* source) const {
  return source != nullptr && source->hasText();
}

void CLatin1TextEdit::insertFromMimeData(const QMimeData* source) {
  // Inserting through a cursor would change even a read-only field.
  if (isReadOnly()) return;
  const QString lines = pastetext::Latin1Lines(pastetext::Offered(source));
  // Inserting an empty string would still delete the selection.
  if (lines.isEmpty()) return;
  InsertPasted(lines);
}

void CLatin1TextEdit::InsertPasted(const QString& lines) {
  QTextCursor cursor = textCursor();
  cursor.insertText(lines);
  setTextCursor(cursor);
  ensureCursorVisible();
}
