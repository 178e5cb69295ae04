#include "app/FillPlainText.h"

#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

void FillPlainText(QPlainTextEdit& editor, const QString& text) {
  const QTextDocument* old = editor.document();
  // A child of the editor: the editor deletes it when it goes or takes another.
  auto* fresh = new QTextDocument(&editor);
  fresh->setDefaultFont(old->defaultFont());
  fresh->setDefaultTextOption(old->defaultTextOption());
  fresh->setDocumentMargin(old->documentMargin());
  fresh->setUndoRedoEnabled(false);
  QTextCursor(fresh).insertText(text);
  fresh->setUndoRedoEnabled(old->isUndoRedoEnabled());
  fresh->setModified(false);
  fresh->setDocumentLayout(new QPlainTextDocumentLayout(fresh));
  editor.setDocument(fresh);
  editor.moveCursor(QTextCursor::Start);
}
