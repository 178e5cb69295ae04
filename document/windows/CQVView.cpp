/*
 * Shows a document's program in a plain text editor and turns it back into the bytes the document
 * stores, with Latin-1 characters and CR LF line ends outside and bare LF inside. A binary program
 * is kept as bytes beside a read-only listing of it. A program imported from a controller also
 * yields a line map, which later turns controller line numbers into selections in the editor. The
 * view owns the trace: a command toggles it, and most typing or a left click stops it.
 */
#include "document/windows/CQVView.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTextBlock>

#include "app/CMainFrame.h"
#include "app/FileNames.h"
#include "app/FillPlainText.h"
#include "document/CLineList.h"
#include "document/CParseControllerProgram.h"
#include "document/CParseProgram.h"
#include "document/windows/CQVDoc.h"
#include "document/ProgramText.h"
#include "machines/CMachineTrace.h"
#include "machines/MachineText.h"

namespace {

constexpr int kTabTwips = 941;
// The Edit menu, which is also the editor's context menu.
constexpr int kEditMenu[] = {57643, 0, 57635, 57634, 57637, 57642, 0, 57636, 57641, 32854};

// A NUL in the text would make the saved record read back as a binary program.
QString WithoutNul(QString text) { return text.remove(QChar(0)); }

// CR LF must be replaced first: "A\r\nB\rC" becomes three lines, while replacing lone CRs first
// would put an empty line between A and B.
QString ForEditor(const std::string& text) {
  QString out = Latin1Text(text);
  out.replace("\r\n", "\n").replace('\r', '\n');
  return WithoutNul(out);
}

// The keys listed leave a running trace alone; any other key, arrows included, ends it.
bool StopsTrace(int key) {
  switch (key) {
    case Qt::Key_Backspace:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_Escape:
      return false;
    default:
      return true;
  }
}

}  // namespace

CQVView::CQVView(CQVDoc* document, QWidget* parent) : CLatin1TextEdit(parent), document_(document) {
  setObjectName("programView");
  CMainFrame* frame = CMainFrame::Instance();
  trace_ = std::make_unique<CMachineTrace>(frame ? frame->Bus() : nullptr, CMainFrame::GetCurrentAddress(), this);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  QFont font("Courier New");
  font.setPixelSize(13);
  font.setWeight(QFont::Normal);
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  setFont(font);
  // A twip is 1/1440 inch, so at 96 dpi the tab stop is 941 * 96 / 1440, about 62.7 pixels.
  setTabStopDistance(static_cast<qreal>(kTabTwips) * logicalDpiX() / 1440.0);
}

CQVView::~CQVView() {
  // The trace was given a pointer to this view, so it ends while the view's members still exist.
  trace_->Abort();
  trace_.reset();
  if (CMainFrame* frame = CMainFrame::Instance()) frame->UpdateCommands();
}

IProgramDocument* CQVView::Document() { return document_; }

std::string CQVView::EditorText() {
  // Raw text keeps non-breaking spaces, which toPlainText would turn into ordinary ones, but it
  // marks line ends with Unicode separators that have to be converted here.
  QString text = document()->toRawText();
  text.replace(QChar::ParagraphSeparator, '\n').replace(QChar::LineSeparator, '\n');
  text.replace('\n', "\r\n");
  return Latin1Bytes(WithoutNul(text));
}

// The same text again leaves the document as it was: it did not change.
void CQVView::SetEditorText(const std::string& text) {
  const QString shown = ForEditor(text);
  if (shown == toPlainText()) return;
  setPlainText(shown);
}

// Into an empty editor (a text opened as a document) the lines go as one text, built
// before the editor lays it out; else at the caret in one insertion.
void CQVView::InsertLines(const std::vector<std::string>& lines) {
  QString text;
  std::size_t size = 0;
  for (const std::string& line : lines) size += line.size() + 1;
  text.reserve(static_cast<qsizetype>(size));
  for (const std::string& line : lines) {
    text += ForEditor(line);
    // Every line gets a break, the last too, so "A" and "B" leave an empty third line.
    text += QChar('\n');
  }
  if (document()->isEmpty()) {
    FillPlainText(*this, text);
    return;
  }
  QTextCursor cursor = textCursor();
  // A selection is replaced by the new text; afterwards the caret goes to the top of the document,
  // not to the end of the insertion.
  cursor.insertText(text);
  cursor.movePosition(QTextCursor::Start);
  setTextCursor(cursor);
}

// Blank lines count as content: a single line break already makes two blocks.
bool CQVView::IsEmptyProgram() { return blockCount() <= 1 && document()->firstBlock().text().isEmpty(); }

void CQVView::GotoLine(int line) {
  QTextCursor cursor(document()->findBlockByNumber(line));
  setTextCursor(cursor);
  ensureCursorVisible();
}

void CQVView::SetLineMap(std::unique_ptr<CLineList> lineMap) { lineMap_ = std::move(lineMap); }

bool CQVView::HasControllerLine(int controllerLine) {
  return !binary_ && lineMap_ && lineMap_->FindEditorLine(controllerLine) >= 0;
}

void CQVView::HighlightControllerLine(int controllerLine, bool dropLineMap) { Highlight(controllerLine, dropLineMap); }

// False can still mean the caret moved: a line without a command gets an empty selection. The map
// is dropped only after the lookup, and stays when the controller line isn't found.
bool CQVView::Highlight(int controllerLine, bool dropLineMap) {
  if (!HasControllerLine(controllerLine)) return false;
  const int editorLine = lineMap_->FindEditorLine(controllerLine);
  if (dropLineMap) lineMap_.reset();
  const QTextBlock block = document()->findBlockByNumber(editorLine);
  if (!block.isValid()) return false;
  const programtext::Span span = programtext::CommandInLine(Latin1Bytes(block.text()));
  QTextCursor cursor(block);
  // Latin-1 has one byte per character, so byte offsets serve as editor positions: a block at 120
  // with a span of start 4 and length 6 selects 124 to 130.
  cursor.setPosition(block.position() + static_cast<int>(span.start));
  cursor.setPosition(block.position() + static_cast<int>(span.start + span.length), QTextCursor::KeepAnchor);
  setTextCursor(cursor);
  return span.length > 0;
}

void CQVView::ImportControllerProgram(const std::string& listing) {
  CMainFrame* frame = CMainFrame::Instance();
  if (frame) frame->SetStatusText("\tParsing program...");
  CParseControllerProgram controller(listing);
  SetEditorText(controller.GetText());
  // Parses what the editor gives back, so the map's line numbers match the lines on screen.
  CParseProgram parsed(EditorText());
  SetLineMap(parsed.GetLineList());
  if (frame) frame->SetStatusText("");
}

void CQVView::SetBinaryProgram(std::vector<std::uint8_t> program) {
  program_ = std::move(program);
  binary_ = true;
  setReadOnly(true);
  SetEditorText(programtext::BinaryListing(program_));
}

void CQVView::StopTrace() {
  if (!trace_->IsStopped()) trace_->Abort();
}

void CQVView::OnTrace() {
  // The address is taken at each toggle, since the current controller may have changed since the
  // view was built.
  trace_->SetAddress(CMainFrame::GetCurrentAddress());
  if (trace_->IsStopped()) {
    trace_->Start();
    return;
  }
  trace_->Abort();
}

bool CQVView::IsTraceRunning() const { return !trace_->IsStopped(); }

void CQVView::OnActivateView() {
  CMainFrame* frame = CMainFrame::Instance();
  if (!frame) return;
  frame->SetCurrentAddress(document_->GetAddress());
  frame->SelectFamily(document_->GetFamilyName());
}

void CQVView::OnFamilySelChange(const QString& chosen) {
  CMainFrame* frame = CMainFrame::Instance();
  std::string family = Latin1Bytes(chosen);
  // "Unsupported" is no real choice: the selector returns to the document's own family, which is
  // then passed on below, even when empty.
  if (machinetext::EqualsNoCase(family, "Unsupported")) {
    family = document_->GetFamilyName();
    if (frame) frame->SelectFamily(family.empty() ? "Unsupported" : family);
  }
  document_->ChangeControllerType(family);
}

void CQVView::keyPressEvent(QKeyEvent* event) {
  // Dropped before it can stop the trace or enter the text.
  if (event->text().contains(QChar(0))) return;
  if (StopsTrace(event->key())) StopTrace();
  CLatin1TextEdit::keyPressEvent(event);
}

void CQVView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) StopTrace();
  CLatin1TextEdit::mousePressEvent(event);
}

void CQVView::contextMenuEvent(QContextMenuEvent* event) {
  CMainFrame* frame = CMainFrame::Instance();
  if (!frame) return;
  // Refreshes the shared actions first, so the menu shows their present state.
  frame->UpdateCommands();
  QMenu menu(this);
  for (const int id : kEditMenu) {
    if (id == 0) {
      menu.addSeparator();
    } else if (QAction* action = frame->Command(id)) {
      menu.addAction(action);
    }
  }
  menu.exec(event->globalPos());
}
