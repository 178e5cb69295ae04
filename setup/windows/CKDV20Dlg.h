#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "setup/windows/CSetupSheetBase.h"

class QPushButton;

// The modeless "KDV2xx Parameter Setup" sheet: the pages of one KDV2xx
// parameter set, its transfers to and from the controller, its *.set files
// and, offline, the last offline setup beside the program.
class CKDV20Dlg : public CSetupSheetBase {
  Q_OBJECT
public:
  enum ButtonId {
    kRefreshAll = 1084,
    kRefresh = 1086,
    kGet = 1085,
    kSend = 1003,
    kOpen = 1099,
    kSave = 1098,
    kClose = 1139,
  };

  // Online: the copy of the controller's set, owned; the window comes once
  // the opening check has told whether the controller answers.
  explicit CKDV20Dlg(std::unique_ptr<CParameters> set);
  // Document: the document's set stays the document's.
  CKDV20Dlg(const std::string& documentName, CQVDoc* document, QWidget* parent);
  ~CKDV20Dlg() override;

  // Before Create, in document mode.
  void SetParameters(CParameters* set) { set_ = set; }
  // Attaches the pages and shows the window.
  void Create();

  int PageCount() const { return static_cast<int>(pages_.size()); }
  CKDV20PageBase* Page(int index) const { return pages_.at(static_cast<std::size_t>(index)); }
  QPushButton* Button(int id) const { return buttons_.Button(id); }
  CKDV20TabHeader* Tabs() const { return tabs_; }
  CKDV20ProgressStrip* Strip() const { return strip_; }
  CModelessProgressDlg* ProgressWindow() const { return buttons_.Progress(); }

  // IKDV20Sheet
  void SetAddress(std::uint8_t address) override;
  void PageFailed() override;

  // CParmAnswer: the opening check, Refresh All's program check, Get, Save's read, Send.
  void OnDone() override;
  void OnProgress(unsigned done) override;
  void OnFailed() override;

  // The buttons.
  void OnRefresh();
  void OnRefreshAll();
  void OnGet();
  void OnSend();
  void OnOpen();
  // shortForm: Shift was held.
  void OnSave(bool shortForm);
  void OnCloseButton() override;

protected:
  void EndOwnExtras() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  struct Choice {
    bool setup = true;
    bool userRegisters = true;
    bool xRegisters = true;
  };

  void Build(const std::string& title);
  void MakeButtons();
  void ShowPage(int index);
  void GoOffline();
  bool AskTransfer(bool sending, Choice& choice);
  void AskAndGet(const char* cancelled, bool& pending);
  void StartGet(const Choice& choice);
  void StartSend(const Choice& choice);
  void SaveOnline();
  void SaveForDocument();
  void SaveFile();
  void PagesDone();
  void GetEnded();
  void SendEnded();
  CKDV20PageBase* ActivePage() const;
  void PauseActivePage();
  void ResumeActivePage();
  bool TransferRunning() const { return getPending_ || sendPending_ || saveReadPending_; }
  void WriteLastSetup();

  bool shortForm_ = false;
  bool saveReadPending_ = false;
  bool refreshAllPending_ = false;
  bool createPending_ = false;
  bool shiftOnSave_ = false;
};
