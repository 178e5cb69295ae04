/*
 * Shows a sorted list of commands with their answers and lets a CMachinePoll work on it through
 * the IPollList methods. The user adds and removes rows, and OnPoll starts the operation or tells
 * it to stop. Items are addressed by row, and as the list sorts itself, a row number holds only
 * until the next add or delete. valuesFitted_ is cleared when the rows, their values or the part
 * in view change, and SizeValueColumn measures again only then.
 */
#include "app/CDlgPollList.h"

#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>

#include "app/CDlgPollListAdd.h"
#include "app/CMainFrame.h"
#include "app/DialogButtons.h"
#include "app/FileNames.h"
#include "machines/CMachinePoll.h"

CDlgPollList::CDlgPollList(CControllerBus* bus, std::uint8_t address, CMainFrame* frame)
    : QDialog(frame), frame_(frame), pollOperation_(new CMachinePoll(bus, address, this)) {
  setWindowTitle("Poll List Dialog");
  setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
  list_ = new QTreeWidget(this);
  list_->setObjectName("id1444");
  list_->setColumnCount(2);
  list_->setHeaderLabels({"Command", "Value"});
  list_->setHeaderHidden(true);
  list_->setRootIsDecorated(false);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setSortingEnabled(true);
  list_->sortByColumn(0, Qt::AscendingOrder);
  list_->resizeColumnToContents(0);
  // The column fits the rows in view.
  connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { valuesFitted_ = false; });
  add_ = AddButton(1441, "&Add");
  remove_ = AddButton(1442, "&Remove");
  poll_ = AddButton(1447, "&Poll");
  poll_->setCheckable(true);
  close_ = AddButton(1, "&Close");
  SetDefaultButton(*this, *close_);
  connect(add_, &QPushButton::clicked, this, &CDlgPollList::OnAdd);
  connect(remove_, &QPushButton::clicked, this, &CDlgPollList::OnRemove);
  connect(poll_, &QPushButton::clicked, this, &CDlgPollList::OnPoll);
  connect(close_, &QPushButton::clicked, this, &QDialog::accept);
  list_->move(11, 11);
  setMinimumSize(kClientWidth, kClientHeight);
  resize(kClientWidth, kClientHeight);
  ArrangeControls();
}

CDlgPollList::~CDlgPollList() { AbortKept(pollOperation_); }

QPushButton* CDlgPollList::AddButton(int id, const QString& text) {
  auto* button = new QPushButton(text, this);
  button->setObjectName(QString("id%1").arg(id));
  return button;
}

void CDlgPollList::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  valuesFitted_ = false;
  ArrangeControls();
}

// Puts the buttons 11 pixels from the right edge and 9 apart, and gives the list the rest. With
// buttons of 75 by 23 in the smallest window, 282 by 141, x is 196, the upper three start at 11,
// 43 and 75, and the list is 174 wide, ending 11 pixels before them.
void CDlgPollList::ArrangeControls() {
  const int cx = width();
  const int cy = height();
  const QSize button = close_->sizeHint();
  const int w = button.width();
  const int h = button.height();
  const int x = cx - 11 - w;
  add_->setGeometry(x, 11, w, h);
  remove_->setGeometry(x, h + 20, w, h);
  poll_->setGeometry(x, 2 * h + 29, w, h);
  close_->setGeometry(x, cy - h - 11, w, h);
  list_->resize(cx - w - 33, cy - 22);
}

void CDlgPollList::done(int result) {
  // The operation ends now: the window may outlive the bus by the time it goes.
  frame_->ClearPollListFlag();
  AbortKept(pollOperation_);
  QDialog::done(result);
  // The close button, Escape and the window's close box all lead here from the dialog's own event
  // handling, so the deletion has to wait until control is back in the event loop.
  deleteLater();
}

bool CDlgPollList::AddCommand(const QString& text) {
  // The trimmed upper-case text is what is compared and stored: " tc " is kept as "TC", and a
  // later "tc" is refused.
  const QString command = text.toUpper().trimmed();
  if (command.isEmpty() || FindItem(Latin1Bytes(command)) >= 0) return false;
  list_->addTopLevelItem(new QTreeWidgetItem({command, QString()}));
  list_->resizeColumnToContents(0);
  valuesFitted_ = false;
  return true;
}

void CDlgPollList::OnAdd() {
  CDlgPollListAdd dialog(this);
  if (dialog.exec() == QDialog::Accepted) AddCommand(dialog.Command());
}

void CDlgPollList::OnRemove() {
  const QModelIndex current = list_->currentIndex();
  if (current.isValid()) DeleteItem(current.row());
}

void CDlgPollList::OnPoll() {
  // The button shows whether the operation polls, not the click.
  const bool polling = !poll_->isChecked();
  // The click has already toggled the button, so the state before it is the opposite. Pressing a
  // raised button gives polling = false: the button is put back up and Start is called, and the
  // check is left to SetPollCheck.
  poll_->setChecked(polling);
  if (!pollOperation_) return;
  if (polling) {
    pollOperation_->StopAfterAnswer();
  } else {
    pollOperation_->Start();
  }
}

void CDlgPollList::SetPollCheck() { poll_->setChecked(true); }

void CDlgPollList::ClearPollCheck() { poll_->setChecked(false); }

int CDlgPollList::ItemCount() const { return list_->topLevelItemCount(); }

// item must be from 0 to ItemCount() - 1.
std::string CDlgPollList::ItemText(int item) const {
  return Latin1Bytes(list_->topLevelItem(item)->text(0));
}

QString CDlgPollList::ValueText(int item) const { return list_->topLevelItem(item)->text(1); }

void CDlgPollList::SetValueText(int item, const std::string& text) {
  QTreeWidgetItem* row = list_->topLevelItem(item);
  const QString shown = Latin1Text(text);
  // An unchanged answer must leave valuesFitted_ alone, or the column would be measured again for
  // nothing.
  if (row->text(1) == shown) return;
  row->setText(1, shown);
  valuesFitted_ = false;
}

int CDlgPollList::FindItem(const std::string& text) const {
  const QString wanted = Latin1Text(text);
  for (int item = 0; item < ItemCount(); ++item)
    if (list_->topLevelItem(item)->text(0).compare(wanted, Qt::CaseInsensitive) == 0) return item;
  return -1;
}

// A long command that goes gives its width back to the values.
void CDlgPollList::DeleteItem(int item) {
  // takeTopLevelItem gives up ownership of the row, so it has to be deleted here.
  delete list_->takeTopLevelItem(item);
  list_->resizeColumnToContents(0);
  valuesFitted_ = false;
}

// Fitting the column measures every row in view: a poll that answers as it did before
// leaves the column as it is.
void CDlgPollList::SizeValueColumn() {
  if (valuesFitted_) return;
  list_->resizeColumnToContents(1);
  valuesFitted_ = true;
}
