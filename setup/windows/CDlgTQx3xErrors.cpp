/*
 * Reads the controller's current errors and its error history and shows each in a list. SetSheet
 * and SetOnline have to come first, or Refresh does nothing. Refresh starts a machine that reports
 * back through OnReadProgress and finally ShowErrors, which fills the lists and ends the sheet's
 * busy state. Clearing the history is a separate single command, after which the page fills the
 * old list itself.
 */
#include "setup/windows/CDlgTQx3xErrors.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "app/FileNames.h"
#include "machines/CMachineSingleCommand.h"
#include "machines/CMachineTQx3xGetErrors.h"
#include "parameters/CParameters.h"
#include "setup/windows/IKDV20Sheet.h"

namespace {

QString Id(int id) { return QStringLiteral("id%1").arg(id); }

QListWidget* MakeList(int id, QWidget* parent) {
  auto* list = new QListWidget(parent);
  list->setObjectName(Id(id));
  list->setSelectionMode(QAbstractItemView::NoSelection);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  return list;
}

}  // namespace

CDlgTQx3xErrors::CDlgTQx3xErrors(QWidget* parent)
    : QWidget(parent), current_(MakeList(kCurrentList, this)), old_(MakeList(kOldList, this)) {
  clear_ = new QPushButton("Clear Old Errors", this);
  clear_->setObjectName(Id(kClear));
  // In a dialog, Enter could otherwise press this button and clear the history.
  clear_->setAutoDefault(false);
  connect(clear_, &QPushButton::clicked, this, &CDlgTQx3xErrors::OnClearOldErrors);
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel("Old Errors", this), 0, 0);
  grid->addWidget(old_, 1, 0);
  grid->addWidget(clear_, 2, 0, Qt::AlignLeft);
  grid->addWidget(new QLabel("Current Errors", this), 0, 1);
  grid->addWidget(current_, 1, 1, 2, 1);
}

// The running read was given this page as its receiver, so it has to end before the page does.
CDlgTQx3xErrors::~CDlgTQx3xErrors() { Detach(); }

// Both pointers are borrowed; the page deletes neither.
void CDlgTQx3xErrors::SetSheet(CParameters* set, IKDV20Sheet* sheet) {
  set_ = set;
  sheet_ = sheet;
}

void CDlgTQx3xErrors::Detach() {
  AbortKept(reading_);
  sheet_ = nullptr;
}

// The busy cursor and the lists change first: the read may end within its start.
void CDlgTQx3xErrors::Refresh() {
  if (reading_ || !online_ || !set_ || !set_->GetBus()) return;
  if (sheet_) sheet_->SetBusy(true);
  EnableLists(false);
  // Kept before Start, because ShowErrors may run inside it and reset reading_; assigned
  // afterwards, it would look like a read still running.
  reading_ = new CMachineTQx3xGetErrors(set_->GetBus(), set_->GetAddress(), this);
  reading_->Start();
}

void CDlgTQx3xErrors::OnReadProgress(int step) {
  // Steps 0, 1, 2 and 3 give 1, 34, 67 and 100.
  if (sheet_) sheet_->SetPageProgress(kSlot, step * 33 + 1);
}

void CDlgTQx3xErrors::ShowErrors(const std::string& history, const std::string& current) {
  // Set only when a read delivers, so after one that was ended early the next showing of the page
  // starts another.
  shownOnce_ = true;
  reading_.reset();
  if (sheet_) sheet_->ClearBusy(true);
  Fill(*current_, LinesOf(current));
  Fill(*old_, LinesOf(history));
  EnableLists(true);
}

// "E1\rE2\rE" gives "E1" and "E2": start moves from 0 to 3 to 6, and the last "E" finds no CR. An
// empty text gives no lines.
std::vector<std::string> CDlgTQx3xErrors::LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t cr = text.find('\r', start + 1); cr != std::string::npos; cr = text.find('\r', start + 1)) {
    lines.push_back(text.substr(start, cr - start));
    start = cr + 1;
  }
  return lines;
}

void CDlgTQx3xErrors::Fill(QListWidget& list, const std::vector<std::string>& lines) {
  list.clear();
  for (const std::string& line : lines) list.addItem(Latin1Text(line));
}

void CDlgTQx3xErrors::EnableLists(bool enable) {
  current_->setEnabled(enable);
  old_->setEnabled(enable);
  clear_->setEnabled(enable);
}

// Nobody waits for the controller's answer; the list shows the cleared history at once.
void CDlgTQx3xErrors::OnClearOldErrors() {
  if (!online_ || !set_ || !set_->GetBus()) return;
  // Not kept in a member, so Detach does not end it as it ends a read.
  auto* command = new CMachineSingleCommand(set_->GetBus(), set_->GetAddress());
  command->SetCommand("CB22=1");
  command->Start();
  Fill(*old_, std::vector<std::string>(kClearedLines, "E0: No errors"));
}

// The first showing online reads by itself; once a read has delivered, only an explicit Refresh
// reads again.
void CDlgTQx3xErrors::showEvent(QShowEvent* event) {
  if (!shownOnce_ && online_) Refresh();
  QWidget::showEvent(event);
}
