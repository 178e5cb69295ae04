/*
 * Collects refused commands first and builds the visible list only when the dialog is about to
 * appear. SetTitle and AddRow just store text; setVisible, which exec() also passes through, then
 * sets the title, moves the rows into the table and sizes the window. The order matters, because
 * PlaceWindow computes the height from the rows already in the table.
 */
#include "app/CParametersErrorDialog.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWindow>

#include "app/DialogButtons.h"
#include "app/DialogUnits.h"
#include "app/FileNames.h"

namespace {

QTableWidgetItem* Cell(const std::string& text) {
  auto* item = new QTableWidgetItem(Latin1Text(text));
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  return item;
}

// Gaps around the list and the button, in pixels.
constexpr int kLeft = 10;
constexpr int kTop = 10;
constexpr int kRight = 8;
constexpr int kAboveButton = 7;
constexpr int kBottom = 8;
// In dialog units.
constexpr int kListWidth = 280;

}  // namespace

CParametersErrorDialog::CParametersErrorDialog(QWidget* parent)
    : QDialog(parent), list_(new QTableWidget(0, 2, this)), close_(new QPushButton(QStringLiteral("Close"), this)) {
  setWindowTitle(Latin1Text(title_));
  list_->setObjectName(QStringLiteral("id1407"));
  list_->setHorizontalHeaderLabels({QStringLiteral("Command"), QStringLiteral("Error / Warning")});
  list_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  list_->horizontalHeader()->setStretchLastSection(true);
  list_->verticalHeader()->hide();
  // Rows of a list, not of a spreadsheet.
  list_->verticalHeader()->setMinimumSectionSize(1);
  list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 4);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setShowGrid(true);
  list_->setWordWrap(false);
  close_->setObjectName(QStringLiteral("IDOK"));
  SetDefaultButton(*this, *close_);
  connect(close_, &QPushButton::clicked, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(kLeft, kTop, kRight, kBottom);
  layout->setSpacing(kAboveButton);
  layout->addWidget(list_);
  layout->addWidget(close_, 0, Qt::AlignHCenter);
}

void CParametersErrorDialog::SetTitle(const std::string& title) { title_ = title; }

void CParametersErrorDialog::AddRow(const std::string& command, const std::string& message) {
  pending_.push_back({command, message});
}

void CParametersErrorDialog::setVisible(bool visible) {
  // Only the change from hidden to visible prepares the window, so showing it again while it is
  // open neither moves nor resizes it.
  if (visible && !isVisible()) {
    setWindowTitle(Latin1Text(title_));
    MoveRowsIntoList();
    PlaceWindow();
  }
  QDialog::setVisible(visible);
}

void CParametersErrorDialog::MoveRowsIntoList() {
  for (const Row& row : pending_) {
    const int at = list_->rowCount();
    list_->insertRow(at);
    list_->setItem(at, 0, Cell(row.command));
    list_->setItem(at, 1, Cell(row.message));
  }
  // Rows already moved stay in the table; clearing the queue keeps a later opening from adding
  // them twice.
  pending_.clear();
  // The first column takes its widest text, and the stretched last column gets the remaining
  // width.
  list_->resizeColumnToContents(0);
}

// The list is as tall as its rows; the window is centred on the available
// area, and where it would stand out above or below, the list gives way.
void CParametersErrorDialog::PlaceWindow() {
  const int rowHeight = list_->verticalHeader()->defaultSectionSize();
  const int headerHeight = list_->horizontalHeader()->sizeHint().height();
  const int emptyHeight = headerHeight + 2 * list_->frameWidth();
  // Every row has the default section height, so 3 rows of 20 pixels add 60 to the header and the
  // frame.
  int listHeight = emptyHeight + rowHeight * list_->rowCount();

  const QRect area = screen()->availableGeometry();
  winId();  // the window system's frame is known once the window exists
  const QMargins margins = windowHandle()->frameMargins();
  const QSize frame(margins.left() + margins.right(), margins.top() + margins.bottom());
  const int width = kLeft + DialogUnits(*this, kListWidth, 0).width() + kRight;
  const int clientHeight = kTop + kAboveButton + close_->sizeHint().height() + kBottom;
  const int windowWidth = width + frame.width();
  const int windowHeight = listHeight + clientHeight + frame.height();

  const int left = (area.width() - windowWidth + 1) / 2;
  int top = (area.height() - windowHeight + 1) / 2;
  // Taken from the unclamped top, so both ends are cut. With 600 pixels available and a window of
  // 701, top is -50 and overhang 51; the list loses 101 and the window fits exactly.
  const int overhang = top + windowHeight - area.height();
  if (top < 0) {
    listHeight += top;
    top = 0;
  }
  if (overhang > 0) listHeight -= overhang;
  // An explicit minimum replaces the table's own minimum size hint, which would otherwise stop the
  // layout from making the list this short.
  list_->setMinimumHeight(std::min(emptyHeight, listHeight));
  resize(width, listHeight + clientHeight);
  // left and top count from the corner of the available area, so its origin is added for a second
  // screen or a panel at the edge.
  move(area.x() + left, area.y() + top);
}
