/*
 * Runs a setup sheet over one parameter set in online, document or offline mode. Get, Send and the
 * reading before a save share one pattern: a pending flag is set, the dialog is disabled, a
 * progress display opens and a machine is started. Control then returns to the event loop, and
 * OnDone or OnFailed picks the ending by the flag that is set. The online sheet builds its pages'
 * connections and buttons only after its first answer, because a failure at that point turns it
 * into an offline sheet that works from the last saved setup.
 */
#include "setup/windows/CKDV20Dlg.h"

#include <algorithm>
#include <filesystem>

#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/CMainFrame.h"
#include "app/FileNames.h"
#include "app/CModelessProgressDlg.h"
#include "app/CMyFileOpen95Dlg.h"
#include "document/windows/CQVDoc.h"
#include "document/windows/CSendWithProgramDlg.h"
#include "link/CControllerBus.h"
#include "machines/CMachineCheckProgStat.h"
#include "machines/CMachineGetParameters.h"
#include "machines/CMachineList.h"
#include "machines/CMachineSendParameters.h"
#include "parameters/CParameter.h"
#include "parameters/CParameters.h"
#include "platform/IQuestions.h"
#include "setup/windows/CKDV20PageBase.h"
#include "setup/windows/CKDV20ProgressStrip.h"
#include "setup/windows/CKDV20TabHeader.h"
#include "setup/CSetTextFile.h"
#include "setup/windows/KDV20Pages.h"

namespace {

constexpr char kCaption[] = "KDV2xx Parameter Setup";
constexpr char kOnline[] = " (Online)";
constexpr char kOffline[] = " (Offline)";
constexpr char kFilter[] = "KDV20 setup (*.set);;All (*.*)";
constexpr char kLastSetup[] = "KDV20/lastKDV20Setup";

std::vector<CSheetButtons::Text> ButtonsOf(CKDV20Dlg::Mode mode) {
  using D = CKDV20Dlg;
  switch (mode) {
    case D::Mode::kOnline:
      return {{D::kRefresh, "&Refresh"}, {D::kRefreshAll, "Refresh &All"}, {D::kSend, "Se&nd"},
              {D::kOpen, "&Open"},       {D::kSave, "&Save"},               {D::kClose, "&Close"}};
    case D::Mode::kDocument:
      return {{D::kGet, "&Get"}, {D::kSend, "Se&nd"}, {D::kOpen, "&Open"}, {D::kSave, "&Save"}, {D::kClose, "&Close"}};
    case D::Mode::kOffline: break;
  }
  // Offline there is no controller to talk to, so only the file buttons and Close remain.
  return {{D::kOpen, "&Open"}, {D::kSave, "&Save"}, {D::kClose, "&Close"}};
}

std::string FolderOf(const QString& path) {
  // The slash is added because absolutePath leaves it off: for "/data/a.set" the result is
  // "/data/".
  return PathBytes(QFileInfo(path).absolutePath()) + "/";
}

// File names are appended directly to this, so the folder has to end with its own separator.
// Without a main frame it is empty and the names become relative paths.
std::string AppFolder() {
  CMainFrame* frame = CMainFrame::Instance();
  return frame ? frame->GetAppFolder() : std::string();
}

QString SetupFolder() {
  CMainFrame* frame = CMainFrame::Instance();
  return frame ? PathText(frame->Settings().GetSetupPath()) : QString();
}

void RememberSetupFolder(const QString& path) {
  if (CMainFrame* frame = CMainFrame::Instance()) frame->Settings().SetSetupPath(FolderOf(path));
}

}  // namespace

// The pages stay unattached while createPending_ is set; the first OnDone or OnFailed decides the
// mode and calls Create.
CKDV20Dlg::CKDV20Dlg(std::unique_ptr<CParameters> set)
    : CSetupSheetBase(CMainFrame::Instance(), Mode::kOnline, std::move(set), nullptr), createPending_(true) {
  Build(std::string(kCaption) + kOnline);
}

CKDV20Dlg::CKDV20Dlg(const std::string& documentName, CQVDoc* document, QWidget* parent)
    : CSetupSheetBase(parent, Mode::kDocument, nullptr, document) {
  if (document_) SetModified(document_->IsModified());
  Build(std::string(kCaption) + " for " + documentName);
}

void CKDV20Dlg::Build(const std::string& title) {
  BuildFrame(title, new CKDV20ProgressStrip([this] { return tabs_->CurrentIndex(); }, this));
  for (int slot = 1; slot <= CProgressStripModel::kSlots; ++slot) {
    std::unique_ptr<CKDV20PageBase> page = CreateKDV20Page(slot);
    // A slot without a page gets no tab, so a tab's index need not follow from its slot number.
    if (!page) continue;
    AddPage(page.release(), QString::fromLatin1(KDV20TabText(slot)), true);
  }
  connect(tabs_, &CKDV20TabHeader::currentChanged, this, &CKDV20Dlg::ShowPage);
  resize(4 * 123 + 20, 420);
}

CKDV20Dlg::~CKDV20Dlg() { Release(); }

void CKDV20Dlg::EndOwnExtras() { saveReadPending_ = refreshAllPending_ = false; }

// The mode must be final before this runs, because the pages' online state and the set of buttons
// are both taken from it.
void CKDV20Dlg::Create() {
  for (CKDV20PageBase* page : pages_) page->AttachParameters(set_, this);
  for (CKDV20PageBase* page : pages_) page->SetOnline(mode_ == Mode::kOnline);
  MakeButtons();
  ShowAtRequestedPage();
}

void CKDV20Dlg::MakeButtons() {
  buttons_.Make(this, ButtonsOf(mode_), [this](int id) {
    switch (id) {
      case kRefresh: OnRefresh(); break;
      case kRefreshAll: OnRefreshAll(); break;
      case kGet: OnGet(); break;
      case kSend: OnSend(); break;
      case kOpen: OnOpen(); break;
      // The modifier is taken from the event that released the button or key, or from the keyboard
      // as it is now, whichever shows Shift.
      case kSave: OnSave(shiftOnSave_ || (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier)); break;
      default: OnCloseButton(); break;
    }
  });
  buttons_.Button(kSave)->installEventFilter(this);
}

// Shift as the click or key press that pressed Save had it.
bool CKDV20Dlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) {
    // The filter sees the release before the button does, so the flag is up to date when the click
    // handler reads it.
    shiftOnSave_ = static_cast<QMouseEvent*>(event)->modifiers() & Qt::ShiftModifier;
  } else if (event->type() == QEvent::KeyRelease) {
    shiftOnSave_ = static_cast<QKeyEvent*>(event)->modifiers() & Qt::ShiftModifier;
  }
  return QDialog::eventFilter(watched, event);
}

void CKDV20Dlg::ShowPage(int index) {
  // Tabs and stacked pages share the same index.
  stack_->setCurrentIndex(index);
  strip_->update();
}

CKDV20PageBase* CKDV20Dlg::ActivePage() const {
  return stack_ ? qobject_cast<CKDV20PageBase*>(stack_->currentWidget()) : nullptr;
}

// A transfer has the line to itself: the page on show stops its live poll meanwhile.
void CKDV20Dlg::PauseActivePage() {
  if (mode_ != Mode::kOnline) return;
  if (CKDV20PageBase* page = ActivePage()) page->StopPoll();
}

void CKDV20Dlg::ResumeActivePage() {
  if (mode_ != Mode::kOnline) return;
  if (CKDV20PageBase* page = ActivePage()) page->ResumePoll();
}

void CKDV20Dlg::SetAddress(std::uint8_t address) {
  if (document_) document_->SetAddress(address);
}

// A page's own read failing ends none of the sheet's transfers.
void CKDV20Dlg::PageFailed() {
  if (TransferRunning() || buttons_.Progress()) return;
  OnFailed();
}

// At most one branch runs, in a fixed order, and creation comes before all transfers.
void CKDV20Dlg::OnDone() {
  if (createPending_) {
    createPending_ = false;
    Create();
    return;
  }
  if (saveReadPending_) {
    getMachine_.reset();
    // The flag saveReadPending_ is left set on purpose: it tells OnSave that this is the second
    // pass, in which the file is written. The form chosen in the first pass is handed back to it.
    OnSave(shortForm_);
  } else if (getPending_) {
    if (mode_ == Mode::kDocument) SetModified(true);
    GetEnded();
  } else if (sendPending_) {
    SendEnded();
  } else if (refreshAllPending_) {
    // One program check has been answered for the whole sheet, so the pages are told to skip their
    // own.
    for (CKDV20PageBase* page : pages_) page->Refresh(true);
    refreshAllPending_ = false;
    return;
  }
  Cleanup();
}

void CKDV20Dlg::OnFailed() {
  if (createPending_) {
    createPending_ = false;
    // This must come before Create, which would otherwise attach the pages as online and make the
    // online buttons.
    GoOffline();
    Create();
    return;
  }
  if (buttons_.Progress()) {
    buttons_.DestroyProgress();
    // Undoes the disabling done when the transfer started, so the sheet is usable again before a
    // message appears.
    setEnabled(true);
    CBusy::ClearBusy(false);
  }
  if (saveReadPending_) {
    getMachine_.reset();
    // The save is given up here: nothing is written when the missing pages could not be read.
    saveReadPending_ = false;
    ResumeActivePage();
    platform::ShowMessage("Error retrieving the Parameter Setup from the controller");
  } else if (getPending_) {
    GetEnded();
  } else if (sendPending_) {
    SendEnded();
    platform::ShowMessage("Error sending the Parameter Setup to the controller");
  } else if (refreshAllPending_) {
    refreshAllPending_ = false;
  }
}

// Either way the pages show what the set holds now.
void CKDV20Dlg::GetEnded() {
  // The handle must be emptied, since OnGet refuses to start while it is set.
  getMachine_.reset();
  getPending_ = false;
  PagesDone();
  ResumeActivePage();
}

void CKDV20Dlg::SendEnded() {
  sendMachine_.reset();
  sendPending_ = false;
  ResumeActivePage();
}

void CKDV20Dlg::OnProgress(unsigned done) {
  if (buttons_.Progress()) buttons_.Progress()->SetProgress(CProgressStripModel::PercentOf(done, expected_));
}

void CKDV20Dlg::PagesDone() {
  for (CKDV20PageBase* page : pages_) page->OnDone();
}

void CKDV20Dlg::GoOffline() {
  // A setup that cannot be loaded does not stop the sheet. The user is told, and the pages then
  // show what the set holds after the attempt.
  mode_ = Mode::kOffline;
  setWindowTitle(QString::fromLatin1(kCaption) + QString::fromLatin1(kOffline));
  const std::string lastSetup = AppFolder() + kLastSetup;
  std::string reason;
  switch (CSetTextFile::Read(lastSetup, *set_, &reason)) {
    case CSetTextFile::Load::kCannotOpen:
      platform::ShowMessage("Error loading last KDV20 setup!\r\nUsing Defaults");
      break;
    case CSetTextFile::Load::kCannotRead:
      TellAboutFile("Error loading setup\r\n\"" + lastSetup + "\"\r\n" + reason);
      break;
    case CSetTextFile::Load::kLoaded: break;
  }
}

void CKDV20Dlg::OnRefresh() {
  if (mode_ != Mode::kOnline || PageCount() == 0) return;
  Page(stack_->currentIndex())->Refresh(false);
}

void CKDV20Dlg::OnRefreshAll() {
  if (mode_ != Mode::kOnline) return;
  // Only the program check starts here. The flag has to be set before it, because OnDone refreshes
  // the pages only when it finds the flag.
  refreshAllPending_ = true;
  (new CMachineCheckProgStat(set_->GetBus(), set_->GetAddress(), relays_.NewAnswer()))->Start();
}

// Shows the controller's stored options as the preset and returns the user's selection. On cancel
// the result is false and choice is left as it was.
bool CKDV20Dlg::AskTransfer(bool sending, Choice& choice) {
  const std::array<std::uint8_t, 3> options = set_->GetBus()->GetTransferOptions(set_->GetAddress());
  CSendWithProgramDlg dialog(this);
  dialog.m_UserRegistersEnabled = 1;
  dialog.m_XRegistersEnabled = 1;
  dialog.m_Sending = sending ? 1 : 0;
  const CParameter* registers = set_->Find("R");
  dialog.m_HighestUserRegister = registers ? registers->GetLastIndex() : 0;
  // The options come in the reverse order of Choice: index 0 is the X registers, 1 the user
  // registers and 2 the setup.
  dialog.m_Setup = options[2];
  dialog.m_UserRegisters = options[1];
  dialog.m_XRegisters = options[0];
  if (dialog.exec() != QDialog::Accepted) return false;
  choice = {dialog.m_Setup != 0, dialog.m_UserRegisters != 0, dialog.m_XRegisters != 0};
  return true;
}

void CKDV20Dlg::StartGet(const Choice& choice) {
  setEnabled(false);
  CBusy::SetBusy(false);
  getMachine_ = set_->GetParameters(0, this, false);
  buttons_.OpenProgress(this, "Retrieving Parameters...");
  // What is not wanted has to be excluded before the count, or expected_ would include values that
  // never arrive and the percentage would stay too low.
  if (!choice.xRegisters) getMachine_->ExcludeXRegisters();
  if (!choice.userRegisters) getMachine_->ExcludeUserRegisters();
  if (!choice.setup) getMachine_->ExcludeSetup();
  expected_ = static_cast<unsigned>(std::max(getMachine_->CountParameters(), 0));
  getMachine_->Start();
}

void CKDV20Dlg::OnGet() {
  if (mode_ != Mode::kDocument || getMachine_) return;
  AskAndGet("Parameter Retrieval Aborted", getPending_);
}

// The family check and the choice of what to get, then the whole-set read.
void CKDV20Dlg::AskAndGet(const char* cancelled, bool& pending) {
  // The caller's flag decides what follows the read: getPending_ ends in GetEnded, while
  // saveReadPending_ leads on to writing the file. It is set only after the user has accepted, so
  // a cancelled dialog leaves nothing pending.
  if (document_ && !document_->CheckControllerFamily()) return;
  Choice choice;
  if (!AskTransfer(false, choice)) {
    platform::ShowMessage(cancelled);
    return;
  }
  pending = true;
  StartGet(choice);
}

void CKDV20Dlg::OnSend() {
  if (mode_ == Mode::kOffline) return;
  if (mode_ == Mode::kDocument && document_ && !document_->CheckControllerFamily()) return;
  // The handle stays set until SendEnded, so a second send cannot start over a running one.
  if (sendMachine_) {
    platform::ShowMessage("Already sending Parameters!");
    return;
  }
  Choice choice;
  if (!AskTransfer(true, choice)) {
    platform::ShowMessage("Send Parameters Aborted");
    return;
  }
  StartSend(choice);
}

void CKDV20Dlg::StartSend(const Choice& choice) {
  setEnabled(false);
  CBusy::SetBusy(false);
  sendMachine_ = new CMachineSendParameters(set_, this, true);
  // From here the order is the same as for a read: exclude, count, then start. The live poll is
  // paused before the start so that it does not share the line with the transfer.
  buttons_.OpenProgress(this, "Sending Parameters...");
  if (!choice.xRegisters) sendMachine_->ExcludeXRegisters();
  if (!choice.userRegisters) sendMachine_->ExcludeUserRegisters();
  if (!choice.setup) sendMachine_->ExcludeSetup();
  expected_ = static_cast<unsigned>(std::max(sendMachine_->CountParameters(), 0));
  if (mode_ == Mode::kOnline) PauseActivePage();
  sendPending_ = true;
  sendMachine_->Start();
}

void CKDV20Dlg::OnOpen() {
  CMyFileOpen95Dlg dialog(true, QStringLiteral("set"), QString(), QString::fromLatin1(kFilter), this);
  dialog.setDirectory(SetupFolder());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString path = dialog.selectedFiles().first();
  // The folder is remembered even if the file then fails to load, whereas SaveFile remembers it
  // only after a successful write.
  RememberSetupFolder(path);
  std::string reason;
  if (CSetTextFile::Read(PathBytes(path), *set_, &reason) != CSetTextFile::Load::kLoaded) {
    // The file as the user picked it, and why: a folder or a pipe is not "in use".
    TellAboutFile("Error: The file could not be opened! Check if another program uses the file.\r\n\"" +
                  PathBytes(path) + "\"\r\n" + reason);
    return;
  }
  // The document's set now differs from what was there before, so its sheet counts as changed.
  if (mode_ == Mode::kDocument) SetModified(true);
  PagesDone();
  if (mode_ == Mode::kOffline) return;
  if (platform::Questions().Ask("Send setup to controller?", "Velantro32", platform::Buttons::YesNo,
                                platform::Icon::Question) == platform::Answer::Yes) {
    OnSend();
  }
}

// Can run twice for one save. The first pass may start a read from the controller, and when that
// is done OnDone calls this again with saveReadPending_ set, which leads straight to the file.
void CKDV20Dlg::OnSave(bool shortForm) {
  if (saveReadPending_) {
    ResumeActivePage();
    saveReadPending_ = false;
    SaveFile();
    return;
  }
  // Kept in a member because the file may be written only after a read has finished, long after
  // this call has returned.
  shortForm_ = shortForm;
  switch (mode_) {
    case Mode::kOnline: SaveOnline(); return;
    case Mode::kDocument: SaveForDocument(); return;
    case Mode::kOffline: SaveFile(); return;
  }
}

// A page that was never read holds no controller values, so the user chooses between saving it as
// it stands, reading it first, or giving up.
void CKDV20Dlg::SaveOnline() {
  std::vector<CKDV20PageBase*> unread;
  std::string list;
  for (CKDV20PageBase* page : pages_) {
    if (page->IsRead()) continue;
    unread.push_back(page);
    // Each title brings its own line break and the question ends with one, which leaves an empty
    // line between the question and the list.
    list += "\r\n" + page->GetTitle();
  }
  if (unread.empty()) {
    SaveFile();
    return;
  }
  const std::string question =
      (unread.size() == 1 ? "Use defaults for this page?\r\n" : "Use defaults for these pages?\r\n") + list;
  switch (platform::Questions().Ask(question, "Saving...", platform::Buttons::YesNoCancel,
                                    platform::Icon::Question)) {
    case platform::Answer::Yes: SaveFile(); return;
    case platform::Answer::No: break;
    default: return;
  }
  // The machine is created for the first unread page and the others are added to it. With three
  // unread pages that makes one creation and two AddPage calls, all covered by a single count and
  // progress display.
  getMachine_ = set_->GetParameters(KDV20CommandPage(unread.front()->Slot()), this, false);
  for (std::size_t i = 1; i < unread.size(); ++i) getMachine_->AddPage(KDV20CommandPage(unread[i]->Slot()));
  buttons_.OpenProgress(this, "Retrieving Parameters...");
  saveReadPending_ = true;
  expected_ = static_cast<unsigned>(std::max(getMachine_->CountParameters(), 0));
  PauseActivePage();
  setEnabled(false);
  CBusy::SetBusy(false);
  getMachine_->Start();
}

void CKDV20Dlg::SaveForDocument() {
  // Any answer but Yes saves the set as it is now.
  if (platform::Questions().Ask("Get setup from controller?", "Velantro32", platform::Buttons::YesNo,
                                platform::Icon::Question) != platform::Answer::Yes) {
    SaveFile();
    return;
  }
  AskAndGet("Parameter Retrieval Aborted\r\nSave cancelled...", saveReadPending_);
}

void CKDV20Dlg::SaveFile() {
  saveReadPending_ = false;
  CMyFileOpen95Dlg dialog(false, QStringLiteral("set"), QString(), QString::fromLatin1(kFilter), this);
  dialog.setDirectory(SetupFolder());
  dialog.m_szDescription = set_->GetName();
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  // The description goes into the set before the write, so it stays changed even if the file
  // cannot be written.
  set_->SetName(dialog.m_szDescription);
  const QString path = dialog.selectedFiles().first();
  std::error_code error;
  if (!CSetTextFile::Write(PathBytes(path), *set_, shortForm_, error)) {
    platform::ShowFileFailure("This file could not be saved, please check if it's writeprotected!", PathBytes(path),
                              error);
    return;
  }
  RememberSetupFolder(path);
}

void CKDV20Dlg::OnCloseButton() {
  // Closing is only scheduled below, so a further close request can still arrive before the sheet
  // is gone and must do nothing.
  if (closing_) return;
  closing_ = true;
  for (CKDV20PageBase* page : pages_) page->MarkUnread();
  PauseActivePage();
  if (mode_ == Mode::kDocument) {
    // The document's own transfers of its set go on.
    EndOwnOperations();
  } else if (set_->GetBus() && set_->GetBus()->GetMachineList()) {
    // The online sheet was given its own set, so machines that still refer to it have to be told
    // before it goes away with the sheet.
    set_->GetBus()->GetMachineList()->NotifyParametersDeleted(set_);
  }
  // GoOffline reads this file when a later sheet gets no connection.
  if (mode_ == Mode::kOffline) WriteLastSetup();
  hide();
  // Deletion waits for the event loop, because this can run inside a click handler of one of the
  // sheet's own buttons.
  deleteLater();
}

void CKDV20Dlg::WriteLastSetup() {
  const std::string path = AppFolder() + kLastSetup;
  // A first failure may just mean that the folder does not exist yet. It is created and the write
  // is tried once more, and only a second failure is reported.
  if (CSetTextFile::Write(path, *set_, false)) return;
  std::error_code error;
  std::filesystem::create_directory(AppFolder() + "KDV20", error);
  if (!CSetTextFile::Write(path, *set_, false, error)) platform::ShowFileFailure("Error saving setup", path, error);
}
