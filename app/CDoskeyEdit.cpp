/*
 * Turns a one-line edit into a command prompt: Enter sends the line to the terminal and stores it
 * in the history, and the arrow and page keys bring stored lines back.
 */
#include "app/CDoskeyEdit.h"

#include <QKeyEvent>

#include "app/CStatusDlg.h"
#include "app/CTermEdit.h"
#include "app/FileNames.h"

CDoskeyEdit::CDoskeyEdit(CTermEdit* terminal, CStatusDlg* window)
    : CSingleLineEdit(window), terminal_(terminal), window_(window) {
  // As much as the terminal takes of a line.
  setMaxLength(CTermEdit::kMaxLine);
}

void CDoskeyEdit::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      SendCommandLine();
      // Enter ends here, without going on to the base class or the window around the field.
      event->accept();
      return;
    case Qt::Key_PageUp: Recall(history_.GetOldest()); break;
    case Qt::Key_PageDown: Recall(history_.GetNewest()); break;
    case Qt::Key_Up:
    case Qt::Key_F5: Recall(history_.GetPrevious()); break;
    case Qt::Key_Down: Recall(history_.GetNext()); break;
    default: break;
  }
  CSingleLineEdit::keyPressEvent(event);
}

void CDoskeyEdit::SendCommandLine() {
  const QString line = text();
  history_.Add(line);
  terminal_->SendLine(Latin1Bytes(line), true);
  // An empty line is sent as well, and shows in the output as one blank.
  if (window_->IsOutputShown()) window_->AddOutput(line.isEmpty() ? QString(" ") : line);
  clear();
}

void CDoskeyEdit::Recall(const QString& text) {
  // With an empty history the recalled text is empty, which clears the line.
  setText(text);
  end(false);
}
