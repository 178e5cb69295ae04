#include "app/COnlineEdit.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>

#include "app/FileNames.h"
#include "app/RefusedNumber.h"
#include "parameters/CParameter.h"
#include "parameters/ParameterText.h"

namespace {

bool IsDecimalPoint(char c) { return c == '.' || c == ','; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The standard menu names its actions only in later Qt versions; before, the
// paste action is the one that shows the paste shortcut.
bool IsPasteAction(const QAction& action) {
  if (action.objectName() == QLatin1String("edit-paste")) return true;
  const QString shortcut = QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
  return !shortcut.isEmpty() && action.text().endsWith(QLatin1Char('\t') + shortcut);
}

}  // namespace

COnlineEdit::COnlineEdit(QWidget* parent) : QLineEdit(parent) {
  // Dropped text would pass by the number filter.
  setAcceptDrops(false);
  // Connected first, so that whoever reads the field on leaving reads it shown as sent.
  connect(this, &QLineEdit::editingFinished, this, &COnlineEdit::ShowWholeNumber);
}

COnlineEdit& COnlineEdit::SetText(const std::string& text) {
  SetFilteredText(text, CurrentSelection().start);
  setModified(false);
  return *this;
}

COnlineEdit& COnlineEdit::ShowNone() {
  clear();
  setModified(false);
  return *this;
}

COnlineEdit& COnlineEdit::SetInt(const int& value) {
  setModified(false);
  return SetText(parametertext::FormatInt(value));
}

COnlineEdit& COnlineEdit::SetLong(const long& value) {
  setModified(false);
  char text[32];
  std::snprintf(text, sizeof text, "%li", value);
  return SetText(text);
}

COnlineEdit& COnlineEdit::SetDouble(const double& value) {
  setModified(false);
  return SetText(parametertext::FormatFixed4(value));
}

COnlineEdit& COnlineEdit::SetParameter(CParameter* parameter) {
  parameter_ = parameter;
  return *this;
}

std::string COnlineEdit::GetText() {
  setModified(false);
  return Latin1Bytes(text());
}

float COnlineEdit::GetFloat() { return static_cast<float>(parametertext::AtoF(GetText())); }

int COnlineEdit::GetInt() { return parametertext::AtoI(GetText()); }

long COnlineEdit::GetLong() {
  const std::string text = GetText();
  // strtol reads as atol does, and saturates where atol would not be defined.
  return std::strtol(text.c_str(), nullptr, 10);
}

unsigned int COnlineEdit::GetUInt() { return static_cast<unsigned int>(GetInt()); }

void COnlineEdit::StepParameter(bool up) {
  if (isReadOnly() || parameter_ == nullptr) return;
  const std::string typed = GetText();
  if (!parameter_->SetFromText(typed)) {
    // Not stepped from the value kept, which the user did not ask for.
    SetText(parameter_->GetText());
    refusednumber::Say(*parameter_, 0, typed);
    return;
  }
  parameter_->Step(up);
  SetFilteredText(parameter_->GetText(), 0);
  emit textEdited(text());
}

void COnlineEdit::Paste() {
  if (isReadOnly()) return;
  const QMimeData* data = QApplication::clipboard()->mimeData();
  if (data == nullptr || !data->hasText() || data->text().isEmpty()) return;
  InsertAtSelection(Latin1Bytes(data->text()));
}

void COnlineEdit::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
    StepParameter(event->key() == Qt::Key_Up);
    event->accept();
    return;
  }
  if (event->matches(QKeySequence::Paste)) {
    Paste();
    event->accept();
    return;
  }
  const QString typed = event->text();
  const bool command = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  if (command || typed.isEmpty() || typed.front().unicode() < 32 || typed.front().unicode() == 127) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  for (char c : Latin1Bytes(typed)) TypeChar(c);
  event->accept();
}

// Composed characters arrive here instead of as keys.
void COnlineEdit::inputMethodEvent(QInputMethodEvent* event) {
  for (char c : Latin1Bytes(event->commitString())) TypeChar(c);
  event->accept();
}

// The selection paste of the middle button would pass by the number filter.
void COnlineEdit::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::MiddleButton) {
    event->accept();
    return;
  }
  QLineEdit::mouseReleaseEvent(event);
}

void COnlineEdit::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = createStandardContextMenu();
  menu->setAttribute(Qt::WA_DeleteOnClose);
  for (QAction* action : menu->actions()) {
    if (!IsPasteAction(*action)) continue;
    action->disconnect();
    connect(action, &QAction::triggered, this, &COnlineEdit::Paste);
  }
  menu->popup(event->globalPos());
}

// An integer parameter takes the leading whole number of the text; the field
// shows that number once left, not the decimals and digits it dropped.
void COnlineEdit::ShowWholeNumber() {
  if (parameter_ == nullptr || parameter_->GetType() != CParameter::kInteger || parameter_->IsIndexed()) return;
  if (!isModified()) return;
  // A number past the int range is the page's to refuse, showing the value kept.
  const std::optional<int> number = parametertext::IntNumber(Latin1Bytes(text()));
  if (!number) return;
  const QString whole = Latin1Text(parametertext::FormatInt(*number));
  if (text() == whole) return;
  setText(whole);
  // The owner still has to read the change.
  setModified(true);
}

void COnlineEdit::TypeChar(char c) {
  if (isReadOnly()) return;
  if (!IsDigit(c) && !IsDecimalPoint(c) && c != '-') return;
  InsertAtSelection(std::string(1, c == ',' ? '.' : c));
}

void COnlineEdit::InsertAtSelection(const std::string& inserted) {
  const Selection selection = CurrentSelection();
  std::string combined = Latin1Bytes(text());
  combined.replace(static_cast<std::size_t>(selection.start), static_cast<std::size_t>(selection.end - selection.start),
                   inserted);
  SetFilteredText(combined, selection.start + static_cast<int>(inserted.size()));
  emit textEdited(text());
}

void COnlineEdit::SetFilteredText(const std::string& given, int caret) {
  std::string source = given;
  Selection selection{caret, caret};
  if (source.empty()) {
    source = Latin1Bytes(text());
    selection = CurrentSelection();
  }
  if (source.empty()) return;

  std::string kept;
  bool pointSeen = false;
  Selection adjusted = selection;
  for (std::size_t i = 0; i < source.size(); ++i) {
    const char c = source[i];
    const bool firstPoint = IsDecimalPoint(c) && !pointSeen;
    if (IsDigit(c) || (c == '-' && i == 0)) {
      kept += c;
    } else if (firstPoint) {
      kept += '.';
      pointSeen = true;
    } else {
      const int position = static_cast<int>(i);
      if (position < selection.start) --adjusted.start;
      if (position < selection.end) --adjusted.end;
    }
  }
  const QString shown = Latin1Text(kept);
  // A live value that stands still would repaint its box at every answer.
  if (isReadOnly() && !hasSelectedText() && adjusted.start == adjusted.end && cursorPosition() == adjusted.start &&
      text() == shown) {
    setModified(true);
    return;
  }
  setText(shown);
  if (adjusted.start == adjusted.end) setCursorPosition(adjusted.start);
  else setSelection(adjusted.start, adjusted.end - adjusted.start);
  setModified(true);
}

COnlineEdit::Selection COnlineEdit::CurrentSelection() const {
  if (!hasSelectedText()) return {cursorPosition(), cursorPosition()};
  return {selectionStart(), selectionEnd()};
}
