/*
 * Keeps program documents as child windows of the main frame's MDI area, which is itself the list
 * of them: the current window and the whole list are asked from it each time. A new or opened
 * document is made by CreateWindow, then titled and filled, and Show places and activates it.
 * Commands, address and family changes go to the current window. Files are compared by canonical
 * path, so that one file has one window.
 */
#include "document/windows/CDocumentManager.h"

#include <algorithm>
#include <exception>
#include <optional>

#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionTitleBar>

#include "app/CFileDialog.h"
#include "app/CMainFrame.h"
#include "app/FileNames.h"
#include "document/windows/CFindReplaceDlg.h"
#include "document/windows/CProgFlowDlg.h"
#include "document/windows/CProgramPrinter.h"
#include "document/windows/CQVChildFrame.h"
#include "document/windows/CQVDoc.h"
#include "document/windows/CQVView.h"
#include "document/windows/NewWindowPlace.h"

namespace {

enum Id { kFileClose = 57602, kPrint = 57607, kPrintPreview = 57609, kFind = 57636, kReplace = 57641 };

// Held in a function so that the setter and the asking code share one object; while it is empty,
// the real dialog is used.
CDocumentManager::PathAsker& OpenPathAsker() {
  static CDocumentManager::PathAsker asker;
  return asker;
}

QString AskOpenPath(QWidget* parent, const QString& folder) {
  if (OpenPathAsker()) return OpenPathAsker()(parent);
  CFileDialog dialog(parent, "Open", folder, "Velantro Files (*.qvd);;Text Files (*.txt);;All (*.*)");
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (dialog.exec() != QDialog::Accepted) return QString();
  return dialog.selectedFiles().value(0);
}

// A title bar and a frame: the caption of the last window stays in sight.
int CascadeStep(const QMdiSubWindow& window) {
  QStyleOptionTitleBar option;
  option.initFrom(&window);
  return window.style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, &window) +
         window.style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, &window);
}

}  // namespace

CDocumentManager::CDocumentManager(CMainFrame* frame) : frame_(frame) {
  SetTransferWindows(&transferWindows_);
  QObject::connect(frame_->MdiArea(), &QMdiArea::subWindowActivated, frame_, [](QMdiSubWindow* window) {
    // The signal also comes with a null window when none is active any more; the cast then gives
    // null as well.
    auto* child = qobject_cast<CQVChildFrame*>(window);
    if (!child) return;
    // Brought forward by Ctrl+Tab or by opening its file again: a minimised
    // document would stay a title bar, and its keys would go nowhere. It
    // comes back as it was, maximised in a maximised area.
    if (child->isMinimized()) {
      child->Restore();
      child->View()->setFocus();
    }
    child->View()->OnActivateView();
  });
}

// The registered object is a member of this manager, so the registration is taken back before the
// member goes.
CDocumentManager::~CDocumentManager() { SetTransferWindows(nullptr); }

void CDocumentManager::SetOpenPathAsker(PathAsker asker) { OpenPathAsker() = std::move(asker); }

// currentSubWindow still names the window while the application itself is not active, when
// activeSubWindow may give null.
CQVChildFrame* CDocumentManager::Active() const {
  return qobject_cast<CQVChildFrame*>(frame_->MdiArea()->currentSubWindow());
}

std::vector<CQVChildFrame*> CDocumentManager::Windows() const {
  std::vector<CQVChildFrame*> windows;
  for (QMdiSubWindow* window : frame_->MdiArea()->subWindowList())
    if (auto* child = qobject_cast<CQVChildFrame*>(window)) windows.push_back(child);
  return windows;
}

// The document gets two ways back to the manager: to open a listing as a new document, and to ask
// whether a path is held by another window. Its own window is excepted, or it would find its own
// file there. Windows and Active do not see the new window until Show adds it to the MDI area.
CQVChildFrame* CDocumentManager::CreateWindow() {
  auto* window = new CQVChildFrame(frame_);
  window->Document()->SetListingOpener([this](const std::string& listing) { OpenListing(listing); });
  window->Document()->SetHeldElsewhere(
      [this, window](const QString& canonical) { return WindowOf(canonical, window) != nullptr; });
  return window;
}

// The argument must already be canonical; only the documents' own paths are converted here.
CQVChildFrame* CDocumentManager::WindowOf(const QString& canonical, const CQVChildFrame* except) const {
  for (CQVChildFrame* window : Windows())
    if (window != except && CanonicalPath(window->Document()->GetPathName()) == canonical) return window;
  return nullptr;
}

std::optional<QRect> CDocumentManager::LastPlaced() const {
  const QList<QMdiSubWindow*> windows = frame_->MdiArea()->subWindowList(QMdiArea::CreationOrder);
  // Creation order walked backwards, so the newest suitable window counts, even when an older one
  // is active.
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    if ((*it)->isMinimized() || (*it)->isMaximized()) continue;
    return (*it)->geometry();
  }
  return std::nullopt;
}

void CDocumentManager::Place(QMdiSubWindow* window, const std::optional<QRect>& last) const {
  QMdiArea* mdi = frame_->MdiArea();
  const QSize area = mdi->viewport()->size();
  // Two thirds of the area, but at least 400 by 300: an area of 1200 by 900 gives 800 by 600, one
  // of 500 by 400 gives 400 by 300.
  const QSize wanted(std::max(area.width() * 2 / 3, 400), std::max(area.height() * 2 / 3, 300));
  // Before the frame is shown its area has no size yet.
  if (!mdi->isVisible()) {
    window->resize(wanted);
    return;
  }
  const int step = CascadeStep(*window);
  std::vector<QRect> titleBars;
  for (const QMdiSubWindow* other : mdi->subWindowList()) {
    // Show has already added the new window to the area, so it must be kept out of the title bars
    // it is to avoid.
    if (other == window || other->isHidden() || other->isMaximized()) continue;
    const QRect at = other->geometry();
    // A minimised window is its title bar.
    titleBars.push_back(other->isMinimized() ? at : QRect(at.topLeft(), QSize(at.width(), step)));
  }
  window->setGeometry(NewWindowPlace(QRect(QPoint(0, 0), area), wanted, last, step, titleBars));
}

void CDocumentManager::Show(CQVChildFrame* window) {
  // Asked before the window joins the area; afterwards the newest window would be the new one
  // itself.
  const std::optional<QRect> last = LastPlaced();
  frame_->MdiArea()->addSubWindow(window);
  Place(window, last);
  window->show();
  frame_->MdiArea()->setActiveSubWindow(window);
  window->View()->setFocus();
  window->View()->OnActivateView();
  frame_->UpdateCommands();
}

void CDocumentManager::NewDocument() {
  CQVChildFrame* window = CreateWindow();
  // Raised before use, so the first name is Program1. The count never goes back, so a closed
  // document's number is not given again.
  window->Document()->SetTitle(QString("Program%1").arg(++untitled_));
  window->Document()->OnNewDocument();
  Show(window);
}

CQVDoc* CDocumentManager::OpenListing(const std::string& listing) {
  NewDocument();
  // NewDocument leaves its window the current one, which is how it is found here.
  CQVChildFrame* window = Active();
  window->View()->ImportControllerProgram(listing);
  window->Document()->SetModifiedFlag(true);
  return window->Document();
}

void CDocumentManager::OpenWithDialog() {
  const QString path = AskOpenPath(frame_, PathText(frame_->Settings().GetDocumentPath()));
  if (!path.isEmpty()) OpenDocument(path);
}

// A file reached through a link or by another spelling is the same file: one window.
bool CDocumentManager::OpenDocument(const QString& path) {
  const QString canonical = CanonicalPath(path);
  if (CQVChildFrame* open = WindowOf(canonical)) {
    // Activating also runs the constructor's handler, which restores the window if it is
    // minimised. The recent list stays as it is.
    frame_->MdiArea()->setActiveSubWindow(open);
    return true;
  }
  CQVChildFrame* window = CreateWindow();
  window->Document()->SetTitle(QFileInfo(path).fileName());
  if (!OpenInto(*window->Document(), path)) {
    // Show has not run yet, so the MDI area does not hold the window and it can be deleted
    // directly.
    delete window;
    // Picked again, it would fail again.
    frame_->RecentFiles().Remove(path);
    frame_->RecentFilesChanged();
    return false;
  }
  frame_->RecentFiles().Add(path);
  frame_->RecentFilesChanged();
  Show(window);
  return true;
}

// Whatever goes wrong in reading is said; the documents already open stay as they are.
bool CDocumentManager::OpenInto(CQVDoc& document, const QString& path) {
  try {
    return document.OnOpenDocument(path);
  } catch (const std::exception& error) {
    TellAboutFile("Cannot open the document \"" + PathBytes(path) + "\".\r\n" + error.what());
    return false;
  }
}

// A close can open a document (the listing a stopped compare offers): it is asked too.
bool CDocumentManager::CloseAllDocuments() {
  // Guarded, so that a new window where a closed one stood is still asked.
  std::vector<QPointer<CQVChildFrame>> asked;
  for (;;) {
    // The list is fetched anew each round, as a close can add a window. With A and B open and A's
    // close opening C, the rounds ask A, B and C. A window still listed after its close is not
    // asked twice, so the loop ends.
    const std::vector<CQVChildFrame*> open = Windows();
    const auto next = std::ranges::find_if(open, [&asked](CQVChildFrame* window) {
      return std::ranges::none_of(asked, [window](const QPointer<CQVChildFrame>& a) { return a.data() == window; });
    });
    if (next == open.end()) return true;
    asked.push_back(*next);
    // The first refusal ends the loop; windows closed before it stay closed.
    if (!(*next)->close()) return false;
  }
}

// Only the current document is asked, and its transfers are stopped only after it agrees. Without
// a document nothing stands in the way, so the answer is true.
bool CDocumentManager::AbortTransfers() {
  CQVChildFrame* window = Active();
  if (!window) return true;
  if (!window->Document()->AskToStopTransfers()) return false;
  window->Document()->StopTransfers();
  return true;
}

void CDocumentManager::OnCommand(int id) {
  CQVChildFrame* window = Active();
  // Print and Find rely on this check: both use the current window without testing it again.
  if (!window) return;
  switch (id) {
    case kFileClose:
      window->close();
      return;
    case kPrint:
    case kPrintPreview:
      Print(id == kPrintPreview);
      return;
    case kFind:
    case kReplace:
      Find(id == kReplace);
      return;
    default:
      window->Document()->OnCommand(id);
  }
}

IDocumentManager::CommandState CDocumentManager::QueryCommand(int id) {
  CQVChildFrame* window = Active();
  if (!window) return {};
  return window->Document()->QueryCommand(id);
}

void CDocumentManager::OnAddressChange(std::uint8_t address) {
  if (CQVChildFrame* window = Active()) window->Document()->SetAddress(address);
}

void CDocumentManager::OnFamilyChosen(const QString& family) {
  if (CQVChildFrame* window = Active()) window->View()->OnFamilySelChange(family);
}

// The caller's options are written only after OK; any other end leaves them untouched.
bool CDocumentManager::EditProgramFlow(ProgramFlowOptions& options) {
  CProgFlowDlg dialog(frame_);
  dialog.SetOptions(options);
  if (dialog.exec() != QDialog::Accepted) return false;
  options = dialog.Options();
  return true;
}

int CDocumentManager::CaretLine() {
  CQVChildFrame* window = Active();
  return window ? window->View()->CaretLine() : -1;
}

void CDocumentManager::Print(bool preview) {
  CQVChildFrame* window = Active();
  CQVView* view = window->View();
  const QString text = view->toPlainText();
  const QString title = window->Document()->GetTitle();
  if (preview) {
    CProgramPrinter::Preview(frame_, text, view->font(), title);
  } else {
    CProgramPrinter::PrintWithDialog(frame_, text, view->font(), title);
  }
}

void CDocumentManager::Find(bool replace) { CFindReplaceDlg::Open(*Active()->View(), replace); }
