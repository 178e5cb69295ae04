/*
 * Runs one program document: its text or binary in the view, its parameter set and address, and
 * its transfers to and from the controller. Commands enter through OnCommand. A save may take two
 * steps: OnSaveDocument can start a parameter retrieval and return false, and OnDone then writes
 * the file. closePending_, inSaveModified_ and closeNow_ carry a waiting close across that gap.
 * Other transfers are kept in transfers_, and a close settles them through AskToStopTransfers
 * before it deals with unsaved changes.
 */
#include "document/windows/CQVDoc.h"

#include <algorithm>
#include <optional>
#include <sstream>

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QWidget>

#include "app/CFileDialog.h"
#include "app/CMainFrame.h"
#include "app/FileNames.h"
#include "app/CModelessProgressDlg.h"
#include "app/IParameterSheet.h"
#include "document/windows/CGetOrKeepDlg.h"
#include "document/windows/CGotoLineDlg.h"
#include "document/CMachineCompareProgram.h"
#include "document/CMachineGetProgram.h"
#include "document/CMachineSendProgram.h"
#include "document/CParseProgram.h"
#include "document/windows/CProgramPrinter.h"
#include "document/windows/CQVView.h"
#include "document/CQvdFile.h"
#include "document/windows/IDocumentSheets.h"
#include "document/ITransferWindows.h"
#include "document/ProgramText.h"
#include "link/CControllerBus.h"
#include "machines/CMachineGetParameters.h"
#include "machines/CMachineHalt.h"
#include "machines/CMachineSingleCommand.h"
#include "machines/MachineText.h"
#include "parameters/CParameter.h"
#include "parameters/CParameters.h"
#include "platform/AtomicFileWriter.h"
#include "platform/IQuestions.h"
#include "platform/RegularFileReader.h"

namespace {

enum Id {
  kRunGo = 1000, kHalt = 1001, kParms = 1002, kSend = 1003, kGetProgram = 1004, kReset = 32858,
  kCompare = 32903, kGotoLine = 32854, kTrace = 32856, kFileSave = 57603, kFileSaveAs = 57604,
  kUndo = 57643, kCut = 57635, kCopy = 57634, kPaste = 57637, kSelectAll = 57642,
};

constexpr int kGetSetup = CGetOrKeepDlg::kGetSetup;
constexpr int kKeepSetup = CGetOrKeepDlg::kKeepSetup;

// Returned by reference so that SetSheetMaker can assign through it. One maker serves all
// documents; while it is null, the parameters command is disabled and ToggleSheet opens nothing.
IDocumentSheets*& SheetMaker() {
  static IDocumentSheets* maker = nullptr;
  return maker;
}

CQVDoc::PathAsker& SavePathAsker() {
  static CQVDoc::PathAsker asker;
  return asker;
}

void Tell(const std::string& text, platform::Icon icon = platform::Icon::None) {
  platform::ShowMessage(text, "Velantro32", icon);
}

// An asker set through SetSavePathAsker takes the place of the file dialog. An empty result means
// that no path was chosen, and the callers then save nothing.
QString AskSavePath(QWidget* parent, const QString& proposed) {
  if (SavePathAsker()) return SavePathAsker()(parent, proposed);
  CFileDialog dialog(parent, "Save As", proposed, "Velantro Files (*.qvd);;All (*.*)");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix("qvd");
  dialog.setOption(QFileDialog::ReadOnly, false);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().front();
}

void TellSaveFailed(const std::string& path, std::error_code error) {
  platform::ShowFileFailure("Unable to save the document.", path, error, platform::Icon::Error);
}

// The lines of a CR LF text, as the compare counts them.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    // Only CR ends a line, and an LF right after it is skipped. "A\r\nB\r\n" gives "A" and "B",
    // with no empty line for the final break.
    const std::size_t cr = text.find('\r', start);
    if (cr == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, cr - start));
    start = cr + 1;
    if (start < text.size() && text[start] == '\n') ++start;
  }
  return lines;
}

}  // namespace

CQVDoc::CQVDoc(CMainFrame* frame) : frame_(frame) { address_ = CMainFrame::GetCurrentAddress(); }

CQVDoc::~CQVDoc() {
  // The sheet goes before the set it works on.
  CloseSheet();
  AbortTransfers();
  // The retrieval of a save is not in transfers_, so AbortTransfers does not reach it and it is
  // stopped here with its progress window.
  if (retrieval_) {
    AbortKept(retrieval_);
    frame_->CloseProgressWindow();
  }
}

void CQVDoc::SetSavePathAsker(PathAsker asker) { SavePathAsker() = std::move(asker); }

void CQVDoc::SetSheetMaker(IDocumentSheets* maker) { SheetMaker() = maker; }

void CQVDoc::Attach(CQVView* view, QWidget* window) {
  view_ = view;
  window_ = window;
  // The view's signal, so that it holds whichever document the view shows.
  QObject::connect(view_, &QPlainTextEdit::modificationChanged, window_, [this](bool changed) {
    // The text's return to unmodified, as by undo, is passed over: modified_ also stands for
    // changes of address and controller type, which the text knows nothing of.
    if (changed) SetModifiedFlag(true);
  });
}

IProgramView* CQVDoc::View() { return view_; }

// Titles and the modified flag

void CQVDoc::SetTitle(const QString& title) {
  if (!title.isEmpty()) title_ = title;
  RefreshTitle();
}

void CQVDoc::RefreshTitle() {
  if (window_) window_->setWindowTitle(modified_ ? title_ + " (Modified)" : title_);
}

void CQVDoc::SetModifiedFlag(bool modified) {
  modified_ = modified;
  // The text's own flag must go down as well, or the next edit would change nothing in it and
  // raise no signal.
  if (!modified && view_) view_->document()->setModified(false);
  RefreshTitle();
}

// New and open

bool CQVDoc::OnNewDocument() {
  SetUpAsNew();
  return true;
}

// Takes the parameter set from the bus's list for the address where that supports a parameter
// setup, and otherwise creates one for the family. The family is the one the bus gives, or the one
// in the settings when that is empty.
void CQVDoc::SetUpAsNew() {
  CControllerBus* bus = frame_->Bus();
  address_ = CMainFrame::GetCurrentAddress();
  set_.reset();
  bool defaulted = false;
  if (bus->SupportsParameterSetup(address_)) {
    set_ = bus->CopyCommandList(address_);
    defaulted = set_ != nullptr;
  }
  std::string family = bus->GetFamily(address_);
  if (family.empty()) family = frame_->Settings().GetControllerFamily();
  const std::int32_t code = CQvdFile::CodeOfFamily(family);
  // A family without a code leaves the document's type as it was.
  if (code >= 0) typeCode_ = code;
  if (!set_) {
    set_ = bus->CreateCommandList(family, address_);
    defaulted = set_ != nullptr;
  }
  if (defaulted) Tell("Notice that the parameterset of this document is set to default", platform::Icon::Warning);
  frame_->SelectFamily(family);
  RefreshTitle();
}

bool CQVDoc::OnOpenDocument(const QString& path) {
  // Named as the user gave it, not as a link it went through.
  const std::string file = PathBytes(path);
  const std::string cannotOpen = "Cannot open the document \"" + file + "\".";
  platform::RegularFileReader reader;
  // Checked before it is read into memory.
  switch (reader.Read(file, CQvdFile::kLargestDocument)) {
    case platform::RegularFileReader::Result::kRead: break;
    case platform::RegularFileReader::Result::kTooLarge:
      TellAboutFile(cannotOpen + "\r\nIt is larger than any document can be (128 MB).");
      return false;
    default: TellAboutFile(cannotOpen + "\r\n" + reader.Reason()); return false;
  }
  const QString name = QFileInfo(path).fileName();
  const int point = name.lastIndexOf('.');
  // A name without a point counts as an extension in whole, so a file called just "qvd" is
  // accepted.
  const QString extension = point < 0 ? name : name.mid(point + 1);
  const bool qvd = extension.compare("QVD", Qt::CaseInsensitive) == 0;
  if (!qvd && extension.compare("TXT", Qt::CaseInsensitive) != 0) {
    TellAboutFile(PathBytes(name) + " is of an unsupported file type\r\nVelantro only supports TXT and QVD files...");
    return false;
  }
  const std::string bytes = reader.TakeBytes();
  // The extension only decides whether the file is accepted; the bytes decide how it is read. A
  // .txt that holds a document is read as one, and a .qvd that holds none is tried as text.
  if (!ReadDocument(bytes)) {
    if (!ImportText(bytes)) return false;
    TakeCurrentFamily();
  }
  pathName_ = UsersPath(path);
  // Filling the view can raise the flag through the signal connected in Attach, so it is cleared
  // after the reading and not before.
  SetModifiedFlag(false);
  if (!view_->IsBinaryProgram()) ParseIntoView();
  return true;
}

bool CQVDoc::ReadDocument(const std::string& bytes) {
  CQvdFile::Content content;
  const CQvdFile::ReadResult result = CQvdFile::Read(bytes, content);
  // False sends the caller on to ImportText, so nothing in the document may have been changed up
  // to here.
  if (result == CQvdFile::ReadResult::NotADocument) return false;
  if (result == CQvdFile::ReadResult::ShortRecord) {
    SetUpAsNew();
    return true;
  }
  if (content.binary) {
    view_->SetBinaryProgram(content.program);
  } else {
    view_->SetEditorText(content.text);
  }
  address_ = content.address;
  typeCode_ = content.typeCode;
  const std::string family = GetTypeName(typeCode_);
  // The set is made first because it reads its own values from the rest of the content. Where none
  // can be made, set_ is null and the program opens without parameters.
  set_ = frame_->Bus()->CreateCommandList(family, address_);
  if (set_) {
    std::istringstream rest(content.setText);
    set_->ReadSetText(rest);
  } else {
    frame_->SelectFamily(family);
    if (family.empty()) Tell("Unsupported controller type in document\r\nParameters NOT loaded");
  }
  ReportFamilyMismatch();
  frame_->SetProgressPercent(100);
  return true;
}

// Only tells of the difference; the document stays open with the set and the type it has.
void CQVDoc::ReportFamilyMismatch() {
  const std::string setFamily = set_ ? set_->GetFamily() : GetTypeName(typeCode_);
  const std::string codeName = CQvdFile::CodeName(typeCode_);
  if (machinetext::EqualsNoCase(setFamily, codeName)) return;
  Tell("Document type is not a " + setFamily + "-type but a " + codeName + "-type");
}

bool CQVDoc::ImportText(const std::string& bytes) {
  // A damaged document read as text would be saved back as noise.
  if (bytes.find('\0') != std::string::npos) {
    Tell("The document is damaged and cannot be read.", platform::Icon::Error);
    return false;
  }
  std::vector<std::string> lines;
  std::istringstream in(bytes);
  for (std::string line; std::getline(in, line);) {
    // getline splits at LF alone, so the CR of a CR LF pair is still at the end of the line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  view_->InsertLines(lines);
  return true;
}

void CQVDoc::TakeCurrentFamily() {
  // An imported text belongs to the controller at hand, so it can be sent there.
  std::string family = frame_->Bus()->GetFamily(address_);
  if (family.empty()) family = frame_->Settings().GetControllerFamily();
  const std::int32_t code = CQvdFile::CodeOfFamily(family);
  if (code >= 0) typeCode_ = code;
}

// Only the line map is taken from the parse; the text in the view stays as it is. Send makes the
// map anew from the text it is about to send.
void CQVDoc::ParseIntoView() {
  CParseProgram parsed(view_->EditorText());
  view_->SetLineMap(parsed.GetLineList());
}

// Saving

QString CQVDoc::PathToSave(bool askPath) {
  // An imported text is saved as a document of its own.
  if (!askPath && pathName_.endsWith(".qvd", Qt::CaseInsensitive)) return pathName_;
  // A document without a path proposes its title. An imported "job.txt" proposes "job", to which
  // the file dialog adds the default suffix.
  return AskSavePath(frame_, pathName_.isEmpty() ? title_ : QFileInfo(pathName_).completeBaseName());
}

bool CQVDoc::DoSave(bool askPath) {
  const QString path = PathToSave(askPath);
  return !path.isEmpty() && OnSaveDocument(path);
}

// True means that the file was written within this call. False covers a refusal, a cancel and a
// failure, but also a save that is still under way and ends in OnDone or OnFailed.
bool CQVDoc::OnSaveDocument(const QString& path) {
  // A second save during a retrieval is turned away before savePath_ changes, so the first one
  // still writes where it was told to.
  if (retrieval_) return false;
  if (RefuseHeldElsewhere(path)) return EndUnwritten();
  savePath_ = UsersPath(path);
  const QString folder = QFileInfo(path).absolutePath() + "/";
  frame_->Settings().SetDocumentPath(PathBytes(folder));
  if (!set_) return WriteDocumentFile();
  return SaveAfterFamilyCheck();
}

// Decides between writing at once and reading the parameters from the controller first. A binary
// program, or an address without parameter setup, is written with the set as it stands.
bool CQVDoc::SaveAfterFamilyCheck() {
  CControllerBus* bus = frame_->Bus();
  const std::string controllerFamily = bus->GetFamily(address_);
  // Without a family from the bus there is nothing to compare, and the document keeps its type.
  if (!controllerFamily.empty() && !machinetext::EqualsNoCase(controllerFamily, set_->GetFamily())) {
    const std::string question =
        "Controller is a " + controllerFamily + ", but document is a " + set_->GetFamily() + "\r\nChange document type?";
    if (!programtext::AskYesNo(question)) return WriteDocumentFile();
    frame_->SelectFamily(controllerFamily);
    ChangeControllerType(controllerFamily);
    // The change of type may leave no set, and GetSetupAndSave uses set_ without a test.
    if (!set_) return WriteDocumentFile();
  }
  if (view_->IsBinaryProgram()) return WriteDocumentFile();
  int choice = kKeepSetup;
  if (bus->SupportsParameterSetup(address_)) choice = CGetOrKeepDlg(frame_).exec();
  if (choice == kKeepSetup) return WriteDocumentFile();
  // A result that is neither of the two choices, as when the box is dismissed, gives up the save.
  if (choice != kGetSetup) return EndUnwritten();
  return GetSetupAndSave();
}

CModelessProgressDlg* CQVDoc::OpenProgress(const char* message) {
  frame_->OpenProgressWindow();
  CModelessProgressDlg* progress = frame_->ProgressWindow();
  progress->m_Message->setText(message);
  return progress;
}

// Calls off the close or exit that waited for the save, so that the window stays open with its
// changes. It gives false so that a caller can return it directly.
bool CQVDoc::EndUnwritten() {
  frame_->SetClosing(false);
  closePending_ = false;
  return false;
}

bool CQVDoc::RefuseHeldElsewhere(const QString& path) {
  // heldElsewhere_ is a callback that may be unset, and then no path is refused.
  if (!heldElsewhere_ || !heldElsewhere_(CanonicalPath(path))) return false;
  TellAboutFile("Unable to save the document.\r\n" + PathBytes(UsersPath(path)) + " is open in another window.",
                platform::Icon::Error);
  return true;
}

// Starts reading the chosen parameters and returns false, because nothing is written yet. After
// Start the save belongs to the callbacks: OnDone writes the file, and OnFailed gives it up.
bool CQVDoc::GetSetupAndSave() {
  CControllerBus* bus = frame_->Bus();
  const std::array<std::uint8_t, 3> options = bus->GetTransferOptions(address_);
  ITransferWindows::TransferChoiceSetup setup;
  setup.userRegistersEnabled = true;
  setup.xRegistersEnabled = set_->Find("X") != nullptr;
  setup.setupEnabled = true;
  setup.withProgram = true;
  setup.sending = false;
  const CParameter* registers = set_->Find("R");
  setup.highestUserRegister = registers ? registers->GetLastIndex() : 0;
  ITransferWindows::TransferChoice choice;
  choice.xRegisters = options[0] != 0;
  choice.userRegisters = options[1] != 0;
  choice.setup = options[2] != 0;
  if (!TransferWindows().AskTransferChoice(setup, choice)) {
    EndUnwritten();
    Tell("Parameter Retrieval Aborted\r\nSave cancelled...");
    return false;
  }
  retrieval_ = set_->GetParameters(0, this, false);
  if (!retrieval_) return EndUnwritten();
  OpenProgress("Retrieving Parameters...")->ShowOkButton(false);
  // The exclusions come before the count, so that expected_ covers only what will be read and the
  // percentage fits it. A negative count becomes 0.
  if (!choice.xRegisters) retrieval_->ExcludeXRegisters();
  if (!choice.userRegisters) retrieval_->ExcludeUserRegisters();
  if (!choice.setup) retrieval_->ExcludeSetup();
  expected_ = static_cast<unsigned>(std::max(retrieval_->CountParameters(), 0));
  retrieval_->Start();
  return false;
}

// Gathers from the view and the set the same content that ReadDocument takes apart. Both the saved
// file and the backup are made from it.
std::string CQVDoc::Serialize() {
  CQvdFile::Content content;
  content.binary = view_->IsBinaryProgram();
  if (content.binary) {
    content.program = view_->GetBinaryData();
  } else {
    content.text = view_->EditorText();
  }
  content.address = address_;
  content.typeCode = typeCode_;
  if (set_) {
    std::ostringstream text;
    set_->WriteSetText(text, false);
    content.setText = text.str();
  }
  return CQvdFile::Write(content);
}

bool CQVDoc::WriteDocumentFile() {
  // While the parameters came, another window may have opened the file, or the
  // name may have become a link to one it holds: the file checked now is the
  // file written, the one the name leads to.
  if (RefuseHeldElsewhere(savePath_)) return EndUnwritten();
  platform::AtomicFileWriter file;
  const std::string path = PathBytes(savePath_);
  if (!file.Open(path)) {
    TellSaveFailed(path, file.Error());
    return EndUnwritten();
  }
  OpenProgress("Saving active document!")->SetProgress(10);
  file << Serialize();
  const bool written = file.Commit();
  frame_->CloseProgressWindow();
  if (!written) {
    TellSaveFailed(path, file.Error());
    return EndUnwritten();
  }
  // Only a file written whole becomes the document's: after a failed Save As
  // the next Save still goes where the document is.
  pathName_ = savePath_;
  title_ = QFileInfo(pathName_).fileName();
  SetModifiedFlag(false);
  // Kept in a local because closing the window takes this document with it; after that close no
  // member is touched.
  CMainFrame* frame = frame_;
  frame->RecentFiles().Add(pathName_);
  frame->RecentFilesChanged();
  if (closePending_) {
    closePending_ = false;
    // If the file was written without a retrieval, SaveModified is still running inside the
    // window's close event. A second close from here would nest in the first, so closeNow_ is left
    // for TakeCloseNow. After a retrieval that event is long over, and the window is closed anew;
    // with modified_ now clear, it asks nothing about saving.
    if (inSaveModified_) {
      closeNow_ = true;
    } else if (window_) {
      window_->close();
    }
  }
  // An exit of the whole program that was held up by this save is taken up again.
  if (frame->IsClosing()) frame->CloseFrame();
  return true;
}

// The retrieval of a save

void CQVDoc::OnDone() {
  // Cleared first, as a set retrieval_ makes OnSaveDocument refuse and StopSaveRead abort. The
  // progress window is closed because WriteDocumentFile opens its own.
  retrieval_.reset();
  frame_->CloseProgressWindow();
  WriteDocumentFile();
}

// With 40 parameters expected, 10 done show 10 * 100 / 40 = 25 percent. An expected count of 0
// shows 100 and avoids the division.
void CQVDoc::OnProgress(unsigned done) { frame_->SetProgressPercent(expected_ == 0 ? 100 : static_cast<int>(done * 100 / expected_)); }

// The result tells whether there was a read to stop, so that ChangeControllerType reports a
// cancelled save only when there was one.
bool CQVDoc::StopSaveRead() {
  if (!retrieval_) return false;
  AbortKept(retrieval_);
  frame_->CloseProgressWindow();
  EndUnwritten();
  return true;
}

// The read has shown why; the save, and an exit that waited for it, say they are off.
void CQVDoc::OnFailed() {
  retrieval_.reset();
  // Asked before EndUnwritten, which clears the closing state.
  const bool exiting = frame_->IsClosing();
  EndUnwritten();
  frame_->CloseProgressWindow();
  std::string text = "Error retrieving the Parameter Setup from the controller\r\nSave cancelled...";
  if (exiting) text += "\r\nExit cancelled...";
  Tell(text);
}

// Closing

bool CQVDoc::SaveModified() {
  view_->StopTrace();
  if (!modified_) return true;
  const platform::Answer answer =
      AskAboutFile("Save changes to " + PathBytes(title_) + "?", platform::Buttons::YesNoCancel, platform::Icon::Warning);
  if (answer == platform::Answer::No) return true;
  if (answer != platform::Answer::Yes) return EndUnwritten();
  const QString path = PathToSave(false);
  if (path.isEmpty()) return EndUnwritten();
  // Both flags are set before the call, which may write the file at once. inSaveModified_ goes
  // down afterwards, so that a write from OnDone closes the window itself. If another save is
  // already waiting for its parameters, this call is refused, but closePending_ stays and that
  // save ends with the close.
  closePending_ = true;
  inSaveModified_ = true;
  OnSaveDocument(path);
  inSaveModified_ = false;
  return false;
}

// Reading the flag also clears it, so that one save lets one close through.
bool CQVDoc::TakeCloseNow() { return std::exchange(closeNow_, false); }

void CQVDoc::OnCloseDocument() {
  if (view_) view_->StopTrace();
  StopTransfers();
}

// Keeps a machine within reach so that a close can detach and abort it. Entries whose machine has
// gone are dropped at each call. The writer is given for transfers that can report on the
// controller's program; without one, a close asks nothing about the transfer.
void CQVDoc::Track(CMachine* transfer, std::function<void()> detach, const IProgramWriter* writer) {
  std::erase_if(transfers_, [](const Transfer& t) { return !t.machine; });
  transfers_.push_back({transfer, std::move(detach), writer});
}

// What must not be cut outranks what a stop may cut.
ProgramChange CQVDoc::ProgramChangeNow() const {
  ProgramChange now = ProgramChange::kNone;
  for (const Transfer& t : transfers_) {
    if (!t.machine || !t.writer) continue;
    // The order of the enum's values is their rank; std::max here and the comparison in
    // AskToStopTransfers depend on it.
    now = std::max(now, t.writer->ProgramChangeNow());
  }
  return now;
}

unsigned CQVDoc::SecondsOfBytesLeft() const {
  unsigned left = 0;
  // The longest wait counts, not the sum: transfers with 5 and 12 seconds left give 12.
  for (const Transfer& t : transfers_)
    if (t.machine && t.writer) left = std::max(left, t.writer->SecondsOfBytesLeft());
  return left;
}

// Stopped halfway, a send leaves the controller with only the lines it got;
// a binary program cut amid its bytes, or a store cut short, would leave it
// with none, so the close can only wait for the store.
bool CQVDoc::AskToStopTransfers() {
  // A close already waits and GoOnClosing will repeat it, so a further attempt neither asks nor
  // stops anything.
  if (closeWaits_) return false;
  const ProgramChange change = ProgramChangeNow();
  if (change == ProgramChange::kNone) return true;
  if (change != ProgramChange::kStoring) {
    const platform::Answer answer = change == ProgramChange::kBytesGoingIn ? AskToWaitForTheStore() : AskToStop();
    if (answer != platform::Answer::Yes) {
      // Declining also calls off an exit of the whole program, not just the close of this window.
      frame_->SetClosing(false);
      return false;
    }
  }
  // The transfers go on while the question is up: they may have reached the bytes or the store.
  if (ProgramChangeNow() >= ProgramChange::kBytesGoingIn) {
    // Refuses this close but remembers it, for GoOnClosing to repeat.
    closeWaits_ = true;
    return false;
  }
  StopTransfers();
  return true;
}

// No is the default, so a hasty key press leaves the transfer running.
platform::Answer CQVDoc::AskToStop() {
  return platform::Questions().AskWithDefault(
      "A program is being sent to the controller!\r\nDo you wish to stop the transfer?", "Velantro32",
      platform::Buttons::YesNo, platform::Icon::Warning, platform::Answer::No);
}

// The seconds count down while the box is up; once the bytes are in, the
// close waits for the store as it would have without asking.
platform::Answer CQVDoc::AskToWaitForTheStore() {
  const auto question = [this]() -> std::string {
    if (ProgramChangeNow() != ProgramChange::kBytesGoingIn) return {};
    return programtext::BytesGoingInQuestion(SecondsOfBytesLeft());
  };
  return platform::Questions().AskLive(question, "Velantro32", platform::Buttons::YesNo, platform::Icon::Warning,
                                       platform::Answer::No, platform::Answer::Yes);
}

void CQVDoc::StopTransfers() {
  struct Left {
    ControllerHolds holds;
    std::optional<std::string> former;
  };
  std::vector<Left> left;
  // What each transfer would leave behind is asked for, and copied, before the abort, since the
  // machines may be gone after it. The boxes come last, when these transfers have stopped.
  for (const Transfer& t : transfers_) {
    if (!t.machine || !t.writer) continue;
    const std::string* former = t.writer->FormerProgramAtRisk();
    left.push_back({t.writer->HoldsIfStoppedNow(), former ? std::optional<std::string>(*former) : std::nullopt});
  }
  AbortTransfers();
  for (const Left& l : left) {
    // The offer to open the former program replaces the plain notice, so each stopped transfer
    // brings at most one box.
    if (l.former) {
      const platform::Answer open = platform::Questions().Ask(programtext::FormerProgramOffer(l.holds), "Velantro32",
                                                              platform::Buttons::YesNo, platform::Icon::Warning);
      if (open == platform::Answer::Yes) OpenControllerListing(*l.former);
      continue;
    }
    const std::string text = programtext::StoppedTransferText(l.holds);
    if (!text.empty()) Tell(text, platform::Icon::Warning);
  }
}

void CQVDoc::GoOnClosing() {
  if (!closeWaits_) return;
  // Cleared before the close is repeated, as AskToStopTransfers would otherwise refuse it again.
  closeWaits_ = false;
  if (frame_->IsClosing()) {
    frame_->CloseFrame();
    return;
  }
  if (window_) window_->close();
}

// Counts transfers without a writer too, such as a halt, but not entries whose machine has gone.
bool CQVDoc::HasTransfers() const {
  return std::ranges::any_of(transfers_, [](const Transfer& t) { return static_cast<bool>(t.machine); });
}

// A transfer that went on its own is not touched.
void CQVDoc::AbortTransfers() {
  // The list is emptied before the first abort, so that whatever an abort sets off finds no
  // transfers here and cannot disturb the loop.
  const std::vector<Transfer> running = std::exchange(transfers_, {});
  for (const Transfer& t : running) {
    if (!t.machine) continue;
    // Detached first, so that the abort no longer reaches a view or document that may be closing.
    // The pointer is read again afterwards in case the detaching has ended the machine.
    t.detach();
    if (CMachine* still = t.machine.get()) still->Abort();
  }
}

// Family and address

std::string CQVDoc::GetTypeName(std::int32_t code) { return CQvdFile::GetTypeName(code); }

std::string CQVDoc::GetFamilyName() const { return set_ ? set_->GetFamily() : GetTypeName(typeCode_); }

bool CQVDoc::CheckControllerFamily(std::uint8_t address) {
  CControllerBus* bus = frame_->Bus();
  const std::string family = bus->GetFamily(address);
  // Where the bus gives no family the check passes, so the command is not held back.
  if (family.empty()) return true;
  const std::string expected = CQvdFile::CodeName(typeCode_);
  if (machinetext::EqualsNoCase(family, expected)) return true;
  Tell("Unexpected controller family!\r\n\r\nExpected family:\t\"" + expected + "\"\r\nFound:\t" +
       bus->GetModel(address) + "\t\"" + family + "\"");
  return false;
}

void CQVDoc::SetAddress(std::uint8_t address) {
  // The address is saved with the document, so a new one marks it modified, while setting the same
  // one again must not.
  if (address == address_) return;
  SetModifiedFlag(true);
  address_ = address;
  if (set_) set_->SetAddress(address);
  frame_->SetCurrentAddress(address);
}

// Gives the document another family and a new set with default parameters. An empty, unknown or
// unchanged family does nothing, and a refusal leaves both type and set as they were.
void CQVDoc::ChangeControllerType(const std::string& family) {
  if (family.empty()) return;
  const std::int32_t code = CQvdFile::CodeOfFamily(family);
  if (code < 0 || code == typeCode_) return;
  if (code == 5 && view_->IsBinaryProgram()) {
    Tell("KDV2xx does not support Binary programs");
    return;
  }
  if (set_ && !programtext::AskYesNo("Are you sure you wish to change controller type?\r\nParameters will be lost."))
    return;
  // The read goes with the set, and the save that waits for it with the read.
  if (StopSaveRead()) Tell("Parameter Retrieval Aborted\r\nSave cancelled...");
  // The sheet goes before the set it shows; the set's end stops every operation on it.
  CloseSheet();
  set_ = frame_->Bus()->CreateCommandList(family, address_);
  if (set_) Tell("Default parameters has be loaded.");
  typeCode_ = code;
  frame_->SelectFamily(family);
  SetModifiedFlag(true);
}

std::unique_ptr<CParameters> CQVDoc::CopyParameters() {
  return set_ ? std::make_unique<CParameters>(*set_) : nullptr;
}

QFont CQVDoc::GetPrintFont() const { return CProgramPrinter::HeaderFont(); }

void CQVDoc::ShowCompareResult(const std::string& controllerProgram, const std::string& documentProgram) {
  if (controllerProgram == documentProgram) {
    Tell("Velantro 32 program and KDV2xx program are identical");
    return;
  }
  const std::vector<std::string> controller = Lines(controllerProgram);
  const std::vector<std::string> document = Lines(documentProgram);
  for (std::size_t i = 0;; ++i) {
    if (i >= document.size() && i >= controller.size()) return;
    // Reached only when the lines before were equal. A document of 10 lines against a controller
    // program of 12 gets here at i = 10, and no line is highlighted.
    if (i >= document.size()) {
      Tell("Velantro 32 program is smaller!");
      return;
    }
    if (i >= controller.size()) {
      Tell("KDV2xx program is smaller!");
      return;
    }
    if (controller[i] == document[i]) continue;
    view_->Highlight(static_cast<int>(i), false);
    Tell("Warning: Velantro 32 program and KDV2xx program are NOT identical\r\nFirst difference has been "
         "highlighted!\r\n\r\nKDV2xx line is: \"" +
         controller[i] + "\"");
    return;
  }
}

void CQVDoc::OpenControllerListing(const std::string& listing) {
  if (listingOpener_) listingOpener_(listing);
}

// The document commands

IDocumentManager::CommandState CQVDoc::QueryCommand(int id) {
  // Outside codes 4 to 6 run, get, compare and the parameters are disabled and the halt command
  // reads "Kill"; sending stays enabled.
  const bool driven = typeCode_ >= 4 && typeCode_ <= 6;
  IDocumentManager::CommandState state;
  switch (id) {
    case kRunGo:
    case kGetProgram:
    case kCompare:
      state.enabled = driven;
      break;
    case kParms:
      state.enabled = driven && set_ && SheetMaker() != nullptr;
      state.checked = static_cast<bool>(sheet_);
      break;
    case kHalt:
      state.enabled = true;
      state.text = driven ? "Halt" : "Kill";
      break;
    case kTrace:
      state.enabled = !view_->IsBinaryProgram();
      state.checked = view_->IsTraceRunning();
      break;
    case kUndo:
      state.enabled = view_->document()->isUndoAvailable();
      break;
    case kCut:
      state.enabled = !view_->isReadOnly() && view_->textCursor().hasSelection();
      break;
    case kCopy:
      state.enabled = view_->textCursor().hasSelection();
      break;
    case kPaste:
      state.enabled = !view_->isReadOnly();
      break;
    default:
      state.enabled = true;
  }
  return state;
}

void CQVDoc::OnCommand(int id) {
  CControllerBus* bus = frame_->Bus();
  // Run, reset, halt, send and compare go to the address current in the frame. Getting a program
  // and retrieving parameters use the document's own address_, which may differ.
  const std::uint8_t current = CMainFrame::GetCurrentAddress();
  switch (id) {
    case kRunGo:
    case kReset: {
      // Not given to Track, so closing the document does not stop this command.
      auto* single = new CMachineSingleCommand(bus, current);
      single->SetCommand(id == kRunGo ? "GO" : "RESET");
      single->Start();
      return;
    }
    case kHalt: {
      auto* halt = new CMachineHalt(bus, current, view_);
      // No writer is passed, so a close aborts a halt without asking.
      Track(halt, [halt] { halt->DetachView(); });
      halt->Start();
      return;
    }
    case kParms:
      ToggleSheet();
      return;
    case kSend:
      Send();
      return;
    case kGetProgram:
      GetProgram();
      return;
    case kCompare:
      Compare();
      return;
    case kGotoLine:
      GotoLine();
      return;
    case kTrace:
      view_->OnTrace();
      return;
    case kFileSave:
    case kFileSaveAs:
      DoSave(id == kFileSaveAs);
      return;
    case kUndo:
      view_->undo();
      return;
    case kCut:
      view_->cut();
      return;
    case kCopy:
      view_->copy();
      return;
    case kPaste:
      view_->paste();
      return;
    case kSelectAll:
      view_->selectAll();
      return;
    default:
      return;
  }
}

// Sends the binary as it is, or the program that the parser makes of the text. The machine gets
// the program flow options as they are at this moment.
void CQVDoc::Send() {
  const std::uint8_t current = CMainFrame::GetCurrentAddress();
  if (!CheckControllerFamily(current)) return;
  CControllerBus* bus = frame_->Bus();
  CMachineSendProgram* send = nullptr;
  if (view_->IsBinaryProgram()) {
    send = new CMachineSendProgram(bus, current, view_->GetBinaryData(), view_, frame_->GetProgramFlowOptions());
  } else {
    WriteBackup();
    CParseProgram parsed(view_->EditorText());
    const std::string program = parsed.GetProgram();
    // A text that parses to nothing is not sent, and the line map stays as it was.
    if (program.empty()) return;
    view_->SetLineMap(parsed.GetLineList());
    send = new CMachineSendProgram(bus, current, program, view_, frame_->GetProgramFlowOptions());
  }
  // Tracked before it starts, so that a close finds the transfer from its first moment on.
  Track(send, [send] { send->DetachDocument(); }, send);
  send->Start();
}

// The backup holds what the view and the set contain now, unsaved changes included, and not the
// file on disk. "job.qvd" gives "job.bak"; a document without a .qvd path gets no backup.
void CQVDoc::WriteBackup() {
  if (!pathName_.endsWith(".qvd", Qt::CaseInsensitive)) return;
  const QString backup = pathName_.left(pathName_.size() - 4) + ".bak";
  // A backup that cannot be written is skipped without a word.
  platform::AtomicFileWriter::Write(PathBytes(backup), Serialize());
}

// Up to two questions come before the machine is made: one for the families whose program comes
// back as binary, one when the document is not empty. Declining either leaves the document
// untouched.
void CQVDoc::GetProgram() {
  if (!CheckControllerFamily()) return;
  const std::string family = frame_->Bus()->GetFamily(address_);
  const bool tqx3x = machinetext::EqualsNoCase(family, "TQW35x") || machinetext::EqualsNoCase(family, "TQN3x");
  const std::string binaryNotice = "Program will be retrieved in a non-editable binary format";
  if (tqx3x && platform::Questions().Ask(binaryNotice, "Velantro32", platform::Buttons::OkCancel,
                                         platform::Icon::Question) != platform::Answer::Ok)
    return;
  if (!view_->IsEmptyProgram() &&
      !programtext::AskYesNo("Document is not empty\rContinue ?"))
    return;
  auto* get = new CMachineGetProgram(frame_->Bus(), address_, view_, set_.get());
  Track(get, [get] { get->DetachDocument(); });
}

void CQVDoc::Compare() {
  const std::uint8_t current = CMainFrame::GetCurrentAddress();
  if (!CheckControllerFamily(current)) return;
  auto* compare = new CMachineCompareProgram(frame_->Bus(), current, this);
  // The compare is passed as a writer too, so a close asks it about the controller's program just
  // as it asks a send.
  Track(compare, [compare] { compare->DetachDocument(); }, compare);
  compare->Start();
}

void CQVDoc::ToggleSheet() {
  if (sheet_) {
    CloseSheet();
    return;
  }
  if (!set_ || !SheetMaker()) return;
  sheet_ = SheetMaker()->CreateDocumentSheet(*this);
  if (!sheet_) Tell(set_->GetFamily() + " is not supported in this version of Velantro 32");
}

void CQVDoc::CloseSheet() {
  IParameterSheet* sheet = sheet_.get();
  // The reset only forgets the sheet, which stands until DestroyWindow. Forgetting it first means
  // that anything the closing sets off finds no sheet here to close again.
  sheet_.reset();
  if (sheet) sheet->DestroyWindow();
}

void CQVDoc::GotoLine() {
  CGotoLineDlg dialog(frame_);
  dialog.m_nLine = 0;
  if (dialog.exec() != QDialog::Accepted) return;
  if (dialog.m_nLine < view_->LineCount()) {
    view_->GotoLine(dialog.m_nLine);
    return;
  }
  Tell("That line number is beyond the end of your program");
}
