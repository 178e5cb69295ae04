#include "app/CTermEdit.h"

#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCursor>

#include "machines/CMachineOnline.h"

namespace {

// The controller's line ends as the widget keeps them: a carriage return and
// line feed become one line break; a lone one of them shows nothing.
QString Shown(const std::string& bytes) {
  const QString text = QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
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

std::string Latin1(const QString& text) { return text.toLatin1().toStdString(); }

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
    sink_(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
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
    typed_ = '\n' + QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()));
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
    typed_ = CaretLine();
    SendLine(Latin1(typed_), false);
    typed_.clear();
    // Any modifier still starts a new line of its own.
    QTextCursor cursor = textCursor();
    cursor.removeSelectedText();
    cursor.insertBlock();
    setTextCursor(cursor);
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

void CTermEdit::InsertPasted(const QString& lines) {
  QString typed;
  for (const QChar c : lines)
    if (c == '\n' || c.unicode() > 31) typed += c;
  if (typed.isEmpty()) return;
  if (typing_) typed_ += typed;
  CLatin1TextEdit::InsertPasted(typed);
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
