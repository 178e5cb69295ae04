#pragma once
#include <functional>
#include <optional>
#include <vector>

#include <QRect>
#include <QString>

#include "app/IDocumentManager.h"
#include "document/windows/CTransferWindows.h"

class CMainFrame;
class CQVChildFrame;
class CQVDoc;
class CQVView;
class QMdiSubWindow;
class QWidget;

// The program documents of the main frame: new and opened ones, their
// untitled names, the recent-file list, the save questions on exit, and the
// routing of the document commands to the active document.
class CDocumentManager : public IDocumentManager {
public:
  explicit CDocumentManager(CMainFrame* frame);
  ~CDocumentManager() override;

  void NewDocument() override;
  void OpenWithDialog() override;
  bool OpenDocument(const QString& path) override;
  bool CloseAllDocuments() override;
  bool AbortTransfers() override;
  bool HasActiveDocument() override { return Active() != nullptr; }
  void OnCommand(int id) override;
  CommandState QueryCommand(int id) override;
  void OnAddressChange(std::uint8_t address) override;
  void OnFamilyChosen(const QString& family) override;
  bool EditProgramFlow(ProgramFlowOptions& options) override;
  int CaretLine() override;

  CQVChildFrame* Active() const;
  std::vector<CQVChildFrame*> Windows() const;
  // A listing read from a controller, kept in a document of its own.
  CQVDoc* OpenListing(const std::string& listing);

  // The open dialog; tests answer it. Empty: cancelled.
  using PathAsker = std::function<QString(QWidget* parent)>;
  static void SetOpenPathAsker(PathAsker asker);

private:
  CQVChildFrame* CreateWindow();
  // The window holding the file at a canonical path, other than except.
  CQVChildFrame* WindowOf(const QString& canonical, const CQVChildFrame* except = nullptr) const;
  void Show(CQVChildFrame* window);
  bool OpenInto(CQVDoc& document, const QString& path);
  // The geometry of the newest window shown neither minimised nor maximised.
  std::optional<QRect> LastPlaced() const;
  void Place(QMdiSubWindow* window, const std::optional<QRect>& last) const;
  void Print(bool preview);
  void Find(bool replace);

  CMainFrame* frame_;
  CTransferWindows transferWindows_;
  int untitled_ = 0;
};
