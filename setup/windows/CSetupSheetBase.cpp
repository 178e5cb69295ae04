/*
 * Holds the common life of a parameter sheet: BuildFrame lays out the window, AddPage fills it,
 * ShowAtRequestedPage shows it and Release takes it down. The tabs, the stack, shown_ and reading_
 * share one index per page, so AddPage and ForgetPage change them together; pages_ lists just the
 * pages that read. Closing the window by its frame or by reject ends in the derived sheet's
 * OnCloseButton.
 */
#include "setup/windows/CSetupSheetBase.h"

#include <algorithm>

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/CMainFrame.h"
#include "app/CPageKeys.h"
#include "document/windows/CQVDoc.h"
#include "link/CControllerBus.h"
#include "machines/CMachineGetParameters.h"
#include "machines/CMachineList.h"
#include "machines/CMachineSendParameters.h"
#include "parameters/CParameters.h"
#include "setup/windows/CKDV20PageBase.h"
#include "setup/windows/CKDV20ProgressStrip.h"
#include "setup/windows/CKDV20TabHeader.h"

// set_ is declared after owned_ and so reads the pointer once the move is done; without an owned
// set it starts as null.
CSetupSheetBase::CSetupSheetBase(QWidget* parent, Mode mode, std::unique_ptr<CParameters> owned, CQVDoc* document)
    : QDialog(parent), CBusy(this), mode_(mode), owned_(std::move(owned)), set_(owned_.get()), document_(document) {}

CSetupSheetBase::~CSetupSheetBase() = default;

void CSetupSheetBase::Release() {
  // Whoever holds the sheet reads it gone while it calls them below.
  SheetLifetime().End();
  EndOwnOperations();
  // The machine list hears of the set while it still exists: owned_ frees it only after Release,
  // with the other members. A document's set lives on, so nothing is said of it.
  if (mode_ != Mode::kDocument && set_ && set_->GetBus() && set_->GetBus()->GetMachineList()) {
    set_->GetBus()->GetMachineList()->NotifyParametersDeleted(set_);
  }
  buttons_.DestroyProgress();
  std::vector<QWidget*> going;
  // Deleting a page makes the stack report widgetRemoved, which calls ForgetPage. With the lists
  // emptied first, its range check returns at once and the loop below runs over a vector that
  // nobody changes.
  going.swap(shown_);
  reading_.clear();
  pages_.clear();
  for (QWidget* page : going) delete page;
  CMainFrame* frame = CMainFrame::Instance();
  if (mode_ != Mode::kDocument && frame) frame->ParameterSheetEnded();
}

void CSetupSheetBase::BuildFrame(const std::string& title, CKDV20ProgressStrip* strip) {
  setWindowTitle(QString::fromStdString(title));
  setModal(false);
  setWindowFlag(Qt::WindowMinimizeButtonHint);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  auto* layout = new QVBoxLayout(this);
  // The button row is placed by hand, outside the layout; this margin of 6 + 24 + 4 = 34 pixels
  // keeps the pages off it.
  layout->setContentsMargins(0, 0, 0, CSheetButtons::kMargin + CSheetButtons::kHeight + 4);
  layout->setSpacing(2);
  tabs_ = new CKDV20TabHeader(this);
  strip_ = strip;
  stack_ = new QStackedWidget(this);
  connect(stack_, &QStackedWidget::widgetRemoved, this, &CSetupSheetBase::ForgetPage);
  layout->addWidget(strip_);
  layout->addWidget(tabs_);
  layout->addWidget(stack_, 1);
  new CPageKeys(*this, [this](int step) {
    tabs_->SetCurrentIndex(CPageKeys::Wrapped(tabs_->CurrentIndex(), step, tabs_->Count()));
  });
}

void CSetupSheetBase::ShowAtRequestedPage() {
  // With 8 tabs a request for page 9 gives 7. The inner max keeps the upper bound from falling
  // below 0 when there are no tabs, which std::clamp does not allow.
  tabs_->SetCurrentIndex(std::clamp(requestedPage_, 0, std::max(tabs_->Count() - 1, 0)));
  // Set directly, since the header emits nothing when the tab asked for is already current.
  stack_->setCurrentIndex(tabs_->CurrentIndex());
  show();
  buttons_.Place(width(), height());
}

void CSetupSheetBase::AddPage(QWidget* page, const QString& tab, bool reads) {
  tabs_->AddTab(tab);
  stack_->addWidget(page);
  shown_.push_back(page);
  // The cast is unchecked: reads may be true only for a page derived from CKDV20PageBase. Other
  // pages put a null into reading_, which keeps its indexes in step with shown_.
  CKDV20PageBase* reading = reads ? static_cast<CKDV20PageBase*>(page) : nullptr;
  reading_.push_back(reading);
  if (reading) pages_.push_back(reading);
}

void CSetupSheetBase::ForgetPage(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= shown_.size()) return;
  const auto at = static_cast<std::ptrdiff_t>(index);
  // Has to come before reading_ loses the entry. For a page that does not read, the entry is null
  // and matches nothing in pages_.
  pages_.erase(std::remove(pages_.begin(), pages_.end(), reading_[static_cast<std::size_t>(index)]), pages_.end());
  shown_.erase(shown_.begin() + at);
  reading_.erase(reading_.begin() + at);
  tabs_->RemoveTab(index);
  // RemoveTab does not signal the new current tab, so the stack is brought into line here.
  stack_->setCurrentIndex(tabs_->CurrentIndex());
  strip_->update();
}

// Reaches the pages through pages_, so Release calls it before emptying that list.
void CSetupSheetBase::EndOwnOperations() {
  relays_.OrphanAll();
  for (CKDV20PageBase* page : pages_) page->Detach();
  EndOwnExtras();
  AbortKept(getMachine_);
  AbortKept(sendMachine_);
  getPending_ = sendPending_ = false;
}

void CSetupSheetBase::DestroyWindow() { delete this; }

void CSetupSheetBase::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  buttons_.Place(width(), height());
}

// Before the buttons are made the page is only remembered, and ShowAtRequestedPage picks it up.
void CSetupSheetBase::ActivatePage(int page) {
  requestedPage_ = page;
  if (!buttons_.Empty()) tabs_->SetCurrentIndex(page);
}

void CSetupSheetBase::SetPageProgress(int slot, int percent) { strip_->SetPercent(slot, percent); }

void CSetupSheetBase::SetModified(bool modified) {
  if (document_) document_->SetModifiedFlag(modified);
}

void CSetupSheetBase::Cleanup() {
  buttons_.DestroyProgress();
  CBusy::ClearBusy(false);
  setEnabled(true);
  if (isVisible()) activateWindow();
}

void CSetupSheetBase::closeEvent(QCloseEvent* event) {
  // Ignoring the event keeps the window open; OnCloseButton decides whether and when it goes.
  event->ignore();
  OnCloseButton();
}

// A sheet has no default button. A field passes its Enter on once its input
// ended, which may have brought up a message that this Enter's successor closed:
// it goes no further. Only a button that has the focus takes Enter.
void CSetupSheetBase::keyPressEvent(QKeyEvent* event) {
  if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
    QDialog::keyPressEvent(event);
    return;
  }
  event->accept();
  auto* button = qobject_cast<QPushButton*>(focusWidget());
  if (button && button->isEnabled() && button->isVisible()) button->click();
}
