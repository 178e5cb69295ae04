/*
 * Runs the TQx3x sheet as online, offline or document sheet. A sheet that is given its own set
 * first waits for detection, and the first OnDone or OnFailed settles its mode and calls Create. A
 * document sheet has just the user registers page and gets or sends through a machine. OnDone and
 * OnFailed serve detection and both transfers, told apart by the pending flags. The errors page is
 * handled beside the pages_ loops throughout and, like the main and control bits pages, is absent
 * from a document sheet.
 */
#include "setup/windows/CDlgTQx3x.h"

#include <algorithm>

#include <QCloseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/CMainFrame.h"
#include "document/windows/CQVDoc.h"
#include "link/CControllerBus.h"
#include "machines/CMachineGetParameters.h"
#include "machines/CMachineList.h"
#include "machines/CMachineSendParameters.h"
#include "parameters/CParameters.h"
#include "platform/IQuestions.h"
#include "setup/windows/CDlgTQx3xControlBits.h"
#include "setup/windows/CDlgTQx3xErrors.h"
#include "setup/windows/CDlgTQx3xMainPage.h"
#include "setup/windows/CDlgTQx3xUserRegisters.h"
#include "setup/windows/CKDV20ProgressStrip.h"
#include "setup/windows/CKDV20TabHeader.h"
#include "setup/CProgressStripModel.h"

namespace {

constexpr char kCaption[] = "TQx3x Parameter Setup";
constexpr int kSegments = 4;

std::vector<CSheetButtons::Text> ButtonsOf(CDlgTQx3x::Mode mode) {
  using D = CDlgTQx3x;
  switch (mode) {
    case D::Mode::kOnline: return {{D::kRefresh, "&Refresh"}, {D::kRefreshAll, "Refresh &All"}, {D::kClose, "&Close"}};
    case D::Mode::kDocument: return {{D::kGet, "&Get"}, {D::kSend, "Se&nd"}, {D::kClose, "&Close"}};
    case D::Mode::kOffline: break;
  }
  // An offline sheet has no controller to read from, so closing is all it offers.
  return {{D::kClose, "&Close"}};
}

}  // namespace

// The online mode is provisional: it makes Build create all the pages, and detectPending_ lets the
// first callback set the real mode.
CDlgTQx3x::CDlgTQx3x(std::unique_ptr<CParameters> set)
    : CSetupSheetBase(CMainFrame::Instance(), Mode::kOnline, std::move(set), nullptr), detectPending_(true) {
  Build(kCaption);
  // Comes after Build, because the set is handed to the pages that Build has created.
  AttachParameters(owned_.get());
}

CDlgTQx3x::CDlgTQx3x(const std::string& documentName, CQVDoc* document, QWidget* parent)
    : CSetupSheetBase(parent, Mode::kDocument, nullptr, document) {
  Build(std::string(kCaption) + " for " + documentName);
}

void CDlgTQx3x::Build(const std::string& title) {
  // One row of segments, whichever tab is selected.
  BuildFrame(title, new CKDV20ProgressStrip([] { return -1; }, this, kSegments));
  if (mode_ != Mode::kDocument) {
    main_ = new CDlgTQx3xMainPage();
    AddPage(main_, "Main", true);
    controlBits_ = new CDlgTQx3xControlBits();
    AddPage(controlBits_, "Control Bits", true);
  }
  registers_ = new CDlgTQx3xUserRegisters();
  AddPage(registers_, "User Registers", true);
  if (mode_ != Mode::kDocument) {
    errors_ = new CDlgTQx3xErrors();
    AddPage(errors_, "Errors", false);
  }
  connect(tabs_, &CKDV20TabHeader::currentChanged, this, &CDlgTQx3x::ShowPage);
  // Each segment gets 123 pixels, the slot pitch of CProgressStripModel: 4 * 123 + 20 = 512.
  resize(kSegments * 123 + 20, 460);
}

// Released here and not left to the base destructor, from which virtual calls no longer reach this
// class's overrides.
CDlgTQx3x::~CDlgTQx3x() { Release(); }

void CDlgTQx3x::EndOwnExtras() {
  if (errors_) errors_->Detach();
}

void CDlgTQx3x::AttachParameters(CParameters* set) {
  set_ = set;
  for (CKDV20PageBase* page : pages_) page->AttachParameters(set, this);
  if (errors_) errors_->SetSheet(set, this);
}

void CDlgTQx3x::Create() {
  MakeButtons();
  ShowAtRequestedPage();
}

void CDlgTQx3x::MakeButtons() {
  buttons_.Make(this, ButtonsOf(mode_), [this](int id) {
    switch (id) {
      case kRefresh: OnRefresh(); break;
      case kRefreshAll: OnRefreshAll(); break;
      case kGet: OnGet(); break;
      case kSend: OnSend(); break;
      default: OnCloseButton(); break;
    }
  });
}

void CDlgTQx3x::ShowPage(int index) { stack_->setCurrentIndex(index); }

void CDlgTQx3x::Titled(const char* state) {
  const int address = set_ ? set_->GetAddress() : 0;
  setWindowTitle(QString::asprintf("%s (Address %i - %s)", kCaption, address, state));
}

void CDlgTQx3x::OnDone() {
  // Detection is settled first and returns at once, since no transfer or progress bar exists yet
  // to be cleaned up.
  if (detectPending_) {
    detectPending_ = false;
    // The mode has to be set before Create, which picks the buttons by it; the pages also learn
    // that they are online before they are shown.
    mode_ = Mode::kOnline;
    Titled("Online");
    for (CKDV20PageBase* page : pages_) page->SetOnline(true);
    if (errors_) errors_->SetOnline();
    Create();
    return;
  }
  buttons_.DestroyProgress();
  if (getPending_) {
    getMachine_.reset();
    getPending_ = false;
    // Only a get changes the document's set, so a finished send does not mark it modified.
    if (mode_ == Mode::kDocument) SetModified(true);
    if (registers_) registers_->OnDone();
  } else if (sendPending_) {
    sendMachine_.reset();
    sendPending_ = false;
  }
  Cleanup();
}

void CDlgTQx3x::OnFailed() {
  if (detectPending_) {
    detectPending_ = false;
    mode_ = Mode::kOffline;
    Titled("Offline");
    Create();
    return;
  }
  // An open progress bar marks a running transfer, which disabled the sheet and set the busy
  // state; both are undone here.
  if (buttons_.Progress()) {
    buttons_.DestroyProgress();
    setEnabled(true);
    CBusy::ClearBusy(false);
  }
  if (getPending_) {
    getMachine_.reset();
    getPending_ = false;
    // The register page is told of the end of a get whether it succeeded or failed.
    if (registers_) registers_->OnDone();
  } else if (sendPending_) {
    sendMachine_.reset();
    sendPending_ = false;
    platform::ShowMessage("Error sending the Parameter Setup to the controller");
  }
}

void CDlgTQx3x::OnProgress(unsigned done) {
  // Without an expected count the bar stays put, as PercentOf would call it complete. 30 of 120
  // shows 25 percent.
  if (buttons_.Progress() && expected_ != 0) buttons_.Progress()->SetProgress(CProgressStripModel::PercentOf(done, expected_));
}

void CDlgTQx3x::OnRefresh() {
  if (mode_ != Mode::kOnline) return;
  QWidget* page = stack_->currentWidget();
  // Checked before the search, as the errors page is refreshed through its own pointer.
  if (page == errors_) {
    errors_->Refresh();
    return;
  }
  // Comparing pointers finds the shown widget as a page without a cast; a widget that is not in
  // pages_ is left alone.
  if (auto at = std::find(pages_.begin(), pages_.end(), page); at != pages_.end()) (*at)->Refresh(true);
}

// Pages that do not show read too and show the values when they first do.
void CDlgTQx3x::OnRefreshAll() {
  if (mode_ != Mode::kOnline) return;
  for (CKDV20PageBase* page : pages_) page->Refresh(true);
  if (errors_) errors_->Refresh();
}

// A sheet without a document has no family to compare and always matches.
bool CDlgTQx3x::FamilyMatches() const { return !document_ || document_->CheckControllerFamily(); }

// Only the user registers: the rest of a document's set stays as it is.
void CDlgTQx3x::OnGet() {
  // A get that is still running makes a second one return silently.
  if (mode_ != Mode::kDocument || !FamilyMatches() || getMachine_ || !set_) return;
  CMachineGetParameters* get = set_->GetParameters(0, this, false);
  if (!get) return;
  setEnabled(false);
  CBusy::SetBusy(false);
  getMachine_ = get;
  buttons_.OpenProgress(this, "Retrieving Parameters...");
  // The exclusions precede the count, so that the progress is measured against what is really
  // asked for.
  getMachine_->ExcludeXRegisters();
  getMachine_->ExcludeSetup();
  // A negative count is raised to 0, as the conversion to unsigned would make it huge.
  expected_ = static_cast<unsigned>(std::max(getMachine_->CountParameters(), 0));
  // Set before Start, so that an end reported from within Start would still find the flag and
  // release the machine.
  getPending_ = true;
  getMachine_->Start();
}

void CDlgTQx3x::OnSend() {
  if (mode_ != Mode::kDocument || !FamilyMatches() || !set_) return;
  // Unlike a second get, a second send is answered with a message.
  if (sendMachine_) {
    platform::ShowMessage("Already sending Parameters!");
    return;
  }
  setEnabled(false);
  CBusy::SetBusy(false);
  sendMachine_ = new CMachineSendParameters(set_, this, true);
  buttons_.OpenProgress(this, "Sending Parameters...");
  sendMachine_->ExcludeXRegisters();
  sendMachine_->ExcludeSetup();
  expected_ = static_cast<unsigned>(std::max(sendMachine_->CountParameters(), 0));
  // Raised before Start for the same reason as in OnGet.
  sendPending_ = true;
  sendMachine_->Start();
}

void CDlgTQx3x::OnCloseButton() {
  // deleteLater leaves the sheet alive until the event loop runs again, so a second close must not
  // repeat the steps below.
  if (closing_) return;
  closing_ = true;
  for (CKDV20PageBase* page : pages_) page->MarkUnread();
  if (mode_ == Mode::kDocument) {
    // The document's own transfers of its set go on.
    EndOwnOperations();
  } else if (set_ && set_->GetBus() && set_->GetBus()->GetMachineList()) {
    // Outside document mode the set goes with the sheet, so the machine list is told while the
    // pointer is still valid.
    set_->GetBus()->GetMachineList()->NotifyParametersDeleted(set_);
  }
  hide();
  // Deletion is deferred because this runs inside the handler of one of the sheet's own buttons,
  // which an immediate delete would destroy in mid-call.
  deleteLater();
}
