/*
 * Lists the text that a hidden terminal control passes on, and lets the user copy, cut or clear
 * it. AddOutput splits the text into lines and lists the first burst at once; while the frame
 * timer runs, later lines wait in held_ until EndFrame lists them together. Copying several lines
 * and opening the menu call ListHeld first, so they see all lines in order. The controls are
 * placed by hand at each resize, without a layout.
 */
#include "app/CStatusDlg.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QTimer>

#include "app/CDoskeyEdit.h"
#include "app/CFileDropTarget.h"
#include "app/CStatusLineDelegate.h"
#include "app/CSteadyScrollBar.h"
#include "app/CTermEdit.h"
#include "app/CWindowRules.h"

namespace {

enum : int { kCutAll = 16452, kCopyLine = 16449, kCopySelection = 16446, kCopyAll = 16445, kClear = 16447 };

// Names a widget or action after its number, so 1016 becomes "id1016", and returns it in its own
// type so that it can be made and named in one expression.
template <typename W>
W* Identified(W* widget, int id) {
  widget->setObjectName(QString("id%1").arg(id));
  return widget;
}

}  // namespace

CStatusDlg::CStatusDlg(CControllerBus* bus, QWidget* parent) : QDialog(parent) {
  setWindowTitle("Controller Status");
  CFileDropTarget::Install(*this);
  // Resized by its frame: a grip of its own would lie over the command line's corner.
  setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
  QFont font("Courier New");
  font.setPointSize(10);
  font.setFixedPitch(true);
  font.setStyleHint(QFont::TypeWriter);
  setFont(font);

  terminal_ = Identified(new CTermEdit(bus, this), 1016);
  terminal_->DisableTyping();
  // The terminal stays hidden, so its output is routed here to be listed.
  terminal_->BindOutput([this](const QString& text) { AddOutput(text); });
  terminal_->setReadOnly(true);
  terminal_->hide();
  commandLine_ = Identified(new CDoskeyEdit(terminal_, this), 1424);
  output_ = Identified(new QListWidget(this), 1578);
  output_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  output_->setHorizontalScrollBar(new CSteadyScrollBar(Qt::Horizontal));
  output_->setVerticalScrollBar(new CSteadyScrollBar(Qt::Vertical));
  output_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  output_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  output_->setUniformItemSizes(true);
  output_->setItemDelegate(new CStatusLineDelegate(output_));
  output_->installEventFilter(this);
  // Hidden until the first showEvent, which is what IsOutputShown reports.
  output_->hide();
  frame_ = new QTimer(this);
  frame_->setSingleShot(true);
  frame_->setInterval(kFrameMs);
  connect(frame_, &QTimer::timeout, this, &CStatusDlg::EndFrame);
  commandLineHeight_ = commandLine_->sizeHint().height();
  // Beyond the window manager's smallest window, which keeps its buttons and a few letters.
  setMinimumSize(CWindowRules::SmallestWidth(windowTitle()) + 150, 3 * commandLineHeight_ + 15);
  resize(560, 320);
  ArrangeControls();
}

CStatusDlg::~CStatusDlg() = default;

QString CStatusDlg::ExpandTabs(QString line) {
  // Tabs are expanded from the left, as each one shifts those after it. In "ab\tc" the tab stands
  // at column 2 and becomes 6 spaces, which puts c at column 8; a tab already at column 8 becomes
  // 8 spaces.
  for (qsizetype tab = line.indexOf('\t'); tab >= 0; tab = line.indexOf('\t'))
    line.replace(tab, 1, QString(kTabWidth - tab % kTabWidth, ' '));
  return line;
}

void CStatusDlg::AddOutput(const QString& text) {
  QStringList lines;
  qsizetype from = 0;
  // "a\r\nb" gives two lines and "\r\n" one blank line. A break at the very end adds no further
  // blank line, since from then lies at the end of the text.
  while (from < text.size()) {
    // Unlike a plain literal, made into a QString for every search.
    qsizetype end = text.indexOf(QLatin1String("\r\n"), from);
    if (end < 0) end = text.size();
    lines << ExpandTabs(text.mid(from, end - from));
    from = end + 2;
  }
  // Each line gets a turn of the windows, and the list lays itself out again
  // and is painted for every change: line by line, QV fell behind a controller
  // that talks at the wire's rate.
  if (frame_->isActive()) {
    held_ << lines;
    return;
  }
  // Lines are held only while the timer runs, so none can be waiting here and the order is kept.
  // With a burst at 0 ms and others at 20 and 60 ms, the first shows at once and the other two go
  // in together at 100 ms.
  frame_->start();
  List(lines);
}

void CStatusDlg::List(const QStringList& lines) {
  output_->addItems(lines);
  // Trimmed after adding, oldest first: 9990 lines and 30 new ones make 10020, so the first 20 go.
  // A burst longer than the limit keeps only its end.
  if (const int over = output_->count() - kMaxLines; over > 0) output_->model()->removeRows(0, over);
  // Scrolling lays the whole list out again; once for all the lines that came
  // in before the window is next painted is enough.
  if (scrollPending_) return;
  scrollPending_ = true;
  QTimer::singleShot(0, this, [this] {
    scrollPending_ = false;
    output_->scrollToBottom();
  });
}

void CStatusDlg::ListHeld() {
  if (held_.isEmpty()) return;
  const QStringList lines = std::move(held_);
  // A moved-from list may hold anything, so it is emptied explicitly before new lines are added.
  held_.clear();
  List(lines);
}

void CStatusDlg::EndFrame() {
  // A frame that brought nothing lets the timer stop, so the next line to come is listed without
  // delay.
  if (held_.isEmpty()) return;
  ListHeld();
  frame_->start();
}

QListWidget* CStatusDlg::Output() {
  ListHeld();
  return output_;
}

void CStatusDlg::SetAddress(std::uint8_t address) {
  terminal_->SetAddress(address);
  setWindowTitle(QString("Controller Status (Address %1)").arg(address));
}

void CStatusDlg::FocusCommandLine() { commandLine_->setFocus(); }

bool CStatusDlg::IsOutputShown() const { return !output_->isHidden(); }

void CStatusDlg::reject() {
  // Escape first empties a typed command; only with the line already empty does it close the
  // window.
  if (!commandLine_->text().isEmpty()) {
    commandLine_->clear();
    return;
  }
  QDialog::reject();
}

void CStatusDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!initialised_) {
    initialised_ = true;
    output_->show();
  }
  emit visibilityChanged(true);
}

void CStatusDlg::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  emit visibilityChanged(false);
}

void CStatusDlg::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  ArrangeControls();
}

void CStatusDlg::ArrangeControls() {
  const int cx = width();
  const int cy = height();
  const int h = commandLineHeight_;
  output_->setGeometry(5, 5, cx - 10, cy - h - 15);
  commandLine_->setGeometry(5, cy - h - 5, cx - 10, h);
}

void CStatusDlg::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  // The event also comes when the window loses activation, when it must not take the focus.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) FocusCommandLine();
}

std::unique_ptr<QMenu> CStatusDlg::ContextMenuAt(const QPoint& global) {
  const QPoint point = output_->viewport()->mapFromGlobal(global);
  // One pixel of tolerance on each side of the list's inner area. Callers must expect a null menu
  // beyond it.
  if (!output_->viewport()->rect().adjusted(-1, -1, 1, 1).contains(point)) return nullptr;
  // Lines held for the frame's end are shown first, so the menu acts on what the list holds.
  ListHeld();
  // Kept as a copy of the text, not as a row number, because trimming renumbers the rows while the
  // menu is open.
  contextLine_ = LineAt(point);
  auto menu = std::make_unique<QMenu>(this);
  const bool empty = output_->count() == 0;
  auto add = [&](int id, const QString& text, void (CStatusDlg::*command)(), bool enabled) {
    QAction* action = Identified(menu->addAction(text), id);
    action->setEnabled(enabled);
    connect(action, &QAction::triggered, this, command);
  };
  // The part after the tab is only displayed beside the command. The key itself is handled in
  // OnListKey, while the list has the focus.
  add(kCutAll, "C&ut All\tCtrl+X", &CStatusDlg::CutAll, !empty);
  menu->addSeparator();
  // A blank line, as a notice's last, holds nothing to copy.
  add(kCopyLine, "Copy &Line", &CStatusDlg::CopyLine, contextLine_ && !contextLine_->isEmpty());
  add(kCopySelection, "Copy &Selection\tCtrl+C", &CStatusDlg::CopySelection, !output_->selectedItems().isEmpty());
  add(kCopyAll, "Copy &All", &CStatusDlg::CopyAll, !empty);
  menu->addSeparator();
  add(kClear, "&Clear\tCtrl+Del", &CStatusDlg::ClearAll, !empty);
  return menu;
}

void CStatusDlg::contextMenuEvent(QContextMenuEvent* event) {
  std::unique_ptr<QMenu> menu = ContextMenuAt(event->globalPos());
  if (menu) menu->exec(event->globalPos());
}

bool CStatusDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == output_ && event->type() == QEvent::KeyPress) OnListKey(static_cast<QKeyEvent&>(*event));
  return QDialog::eventFilter(watched, event);
}

void CStatusDlg::OnListKey(const QKeyEvent& key) {
  // Other modifier flags, such as the one for the numeric keypad, are dropped so that they don't
  // spoil the exact comparisons below.
  const Qt::KeyboardModifiers mods = key.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  const bool ctrlOnly = mods == Qt::ControlModifier;
  const bool shiftOnly = mods == Qt::ShiftModifier;
  if (ctrlOnly && (key.key() == Qt::Key_C || key.key() == Qt::Key_Insert)) {
    CopySelection();
  } else if ((ctrlOnly && key.key() == Qt::Key_X) || (shiftOnly && key.key() == Qt::Key_Delete)) {
    CutAll();
  } else if (ctrlOnly && key.key() == Qt::Key_Delete) {
    ClearAll();
  } else if (mods == Qt::NoModifier && key.key() == Qt::Key_Menu) {
    const QPoint centre = output_->viewport()->mapToGlobal(output_->viewport()->rect().center());
    if (std::unique_ptr<QMenu> menu = ContextMenuAt(centre)) menu->exec(centre);
  }
}

QString CStatusDlg::Lines(bool selectedOnly) {
  ListHeld();
  QStringList lines;
  // Goes by row, so the lines come out in list order, whatever order they were selected in. The
  // last one gets no line break.
  for (int row = 0; row < output_->count(); ++row) {
    const QListWidgetItem* item = output_->item(row);
    if (!selectedOnly || item->isSelected()) lines << item->text();
  }
  return lines.join("\r\n");
}

std::optional<QString> CStatusDlg::LineAt(const QPoint& point) const {
  if (output_->count() == 0) return std::nullopt;
  // Only the height of the point counts, so a spot far to the right of a short line still finds
  // it.
  const QListWidgetItem* item = output_->itemAt(1, point.y());
  // Above the rows the first line is taken, below them the last: with 3 lines, a point under them
  // gives row 2. The count was checked above, so there is a row to take.
  if (!item) item = output_->item(point.y() < 0 ? 0 : output_->count() - 1);
  return item->text();
}

void CStatusDlg::CopyLine() {
  // The line the menu was opened on, however far the list has moved since.
  if (contextLine_) CopyToClipboard(*contextLine_);
}

void CStatusDlg::CopySelection() { CopyToClipboard(Lines(true)); }

void CStatusDlg::CopyAll() { CopyToClipboard(Lines(false)); }

void CStatusDlg::ClearAll() {
  // Otherwise the frame's end would list lines that came before the clearing.
  held_.clear();
  output_->clear();
}

void CStatusDlg::CutAll() {
  // Copying lists the held lines first, so clearing drops none that was not copied.
  CopyAll();
  ClearAll();
}

void CStatusDlg::CopyToClipboard(const QString& text) { QGuiApplication::clipboard()->setText(text); }
