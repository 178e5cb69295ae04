#include "app/CDoskeyEdit.h"

#include <QKeyEvent>

#include "app/CCommandLineValidator.h"
#include "app/CStatusDlg.h"
#include "app/CTermEdit.h"

CDoskeyEdit::CDoskeyEdit(CTermEdit* terminal, CStatusDlg* window)
    : QLineEdit(window), terminal_(terminal), window_(window) {
  setValidator(new CCommandLineValidator(this));
}

void CDoskeyEdit::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      SendCommandLine();
      event->accept();
      return;
    case Qt::Key_PageUp: Recall(history_.GetOldest()); break;
    case Qt::Key_PageDown: Recall(history_.GetNewest()); break;
    case Qt::Key_Up:
    case Qt::Key_F5: Recall(history_.GetPrevious()); break;
    case Qt::Key_Down: Recall(history_.GetNext()); break;
    default: break;
  }
  QLineEdit::keyPressEvent(event);
}

void CDoskeyEdit::SendCommandLine() {
  const QString line = text();
  history_.Add(line);
  terminal_->SendLine(line.toLatin1().toStdString(), true);
  if (window_->IsOutputShown()) window_->AddOutput(line.isEmpty() ? QString(" ") : line);
  clear();
}

void CDoskeyEdit::Recall(const QString& text) {
  setText(text);
  end(false);
}
