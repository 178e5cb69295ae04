#include "app/CTermEdit.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>

#include "app/FileNames.h"
#include "machines/CMachineOnline.h"

namespace {

// The controller's line ends as the widget keeps them: a carriage return and
// line feed become one line break; a lone one of them shows nothing.
QString Shown(const std::string& bytes) {
  const QString text = Latin1Text(bytes);
  QString shown;
  shown.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      shown += '\n';
      ++i;
    } else if (text[i] != '\r' && text[i] != '\n') {
      shown += text[i];
    }
  }
  return shown;
}

// The length with two characters for every line break.
int CountedLength(const QString& text) { return static_cast<int>(text.size() + text.count('\n')); }

}  // namespace

CTermEdit::CTermEdit(CControllerBus* bus, QWidget* parent) : CLatin1TextEdit(parent) {
  if (bus) online_ = std::make_unique<CMachineOnline>(bus, this);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // An undo history would keep every cut-off text.
  setUndoRedoEnabled(false);
}

CTermEdit::~CTermEdit() = default;

void CTermEdit::SetAddress(std::uint8_t address) {
  if (online_) online_->SetAddress(address);
}

int CTermEdit::CutLength(const QString& text) {
  int counted = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      if (counted >= kCutFrom) return static_cast<int>(i);
      ++counted;
    }
    ++counted;
  }
  return static_cast<int>(text.size());
}

void CTermEdit::AppendText(const std::string& text, bool newLine) {
  if (sink_) {
    sink_(Latin1Text(text));
    if (newLine) sink_(" ");
    return;
  }
  if (typing_) RemoveEcho();
  QString shown = Shown(text);
  if (newLine) shown += '\n';
  CutFront(CountedLength(shown));
  AppendAtEnd(shown);
  if (typing_) AppendEcho();
}

void CTermEdit::SendLine(const std::string& line, bool echo) {
  if (sink_) {
    if (online_) online_->Send(line);
    return;
  }
  if (echo) {
    typed_ = '\n' + Latin1Text(line);
    AppendAtEnd(typed_);
  }
  if (online_) online_->Send(line);
  if (!typing_) AppendAtEnd("\n");
  typed_.clear();
}

void CTermEdit::keyPressEvent(QKeyEvent* event) {
  if (!typing_) {
    CLatin1TextEdit::keyPressEvent(event);
    return;
  }
  const QString text = event->text();
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || text == "\r" || text == "\n";
  if (enter) {
    EnterLine();
    return;
  }
  // With Ctrl a letter is a control character (Ctrl+V pastes), whatever text
  // the platform gives the key.
  const bool control = event->modifiers() & Qt::ControlModifier;
  if (event->key() == Qt::Key_Backspace) {
    typed_.chop(1);
  } else if (!control) {
    for (const QChar c : text)
      if (c.unicode() > 31) typed_ += c;
  }
  CLatin1TextEdit::keyPressEvent(event);
}

void CTermEdit::inputMethodEvent(QInputMethodEvent* event) {
  if (typing_) {
    for (const QChar c : event->commitString())
      if (c.unicode() > 31) typed_ += c;
  }
  CLatin1TextEdit::inputMethodEvent(event);
}

void CTermEdit::EnterLine() {
  typed_ = CaretLine();
  SendLine(Latin1Bytes(typed_), false);
  typed_.clear();
  // Any modifier still starts a new line of its own.
  QTextCursor cursor = textCursor();
  cursor.removeSelectedText();
  cursor.insertBlock();
  setTextCursor(cursor);
}

// Each line break of a paste is an Enter, so every line it shows as entered
// was sent, in order; the piece after the last break is being typed.
void CTermEdit::InsertPasted(const QString& lines) {
  QString typed;
  for (const QChar c : lines)
    if (c == '\n' || c.unicode() > 31) typed += c;
  if (typed.isEmpty()) return;
  if (!typing_) {
    CLatin1TextEdit::InsertPasted(typed);
    return;
  }
  const QStringList pieces = typed.split('\n');
  for (qsizetype i = 0; i < pieces.size(); ++i) {
    if (i > 0) EnterLine();
    if (pieces[i].isEmpty()) continue;
    typed_ += pieces[i];
    CLatin1TextEdit::InsertPasted(pieces[i]);
  }
}

QString CTermEdit::CaretLine() const {
  const QTextCursor cursor = textCursor();
  return document()->findBlock(cursor.selectionEnd()).text().left(kMaxLine);
}

void CTermEdit::RemoveEcho() {
  if (typed_.isEmpty()) return;
  QTextCursor cursor(document());
  cursor.movePosition(QTextCursor::End);
  const int end = cursor.position();
  cursor.setPosition(std::max(0, end - static_cast<int>(typed_.size())), QTextCursor::KeepAnchor);
  cursor.removeSelectedText();
}

void CTermEdit::AppendEcho() { AppendAtEnd(typed_); }

void CTermEdit::CutFront(int incoming) {
  const QString current = toPlainText();
  if (CountedLength(current) + incoming <= kMaxText) return;
  QTextCursor cursor(document());
  cursor.setPosition(CutLength(current), QTextCursor::KeepAnchor);
  cursor.removeSelectedText();
}

void CTermEdit::AppendAtEnd(const QString& text) {
  QTextCursor cursor(document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(text);
  setTextCursor(cursor);
  ensureCursorVisible();
}
