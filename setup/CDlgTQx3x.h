#pragma once
#include <memory>
#include <string>
#include <vector>

#include <QDialog>

#include "app/CBusy.h"
#include "app/CModelessProgressDlg.h"
#include "app/IParameterSheet.h"
#include "machines/CParmAnswer.h"
#include "setup/CAnswerRelays.h"
#include "setup/CSheetButtons.h"
#include "setup/IKDV20Sheet.h"

class CDlgTQx3xControlBits;
class CDlgTQx3xErrors;
class CDlgTQx3xMainPage;
class CDlgTQx3xUserRegisters;
class CKDV20PageBase;
class CKDV20ProgressStrip;
class CKDV20TabHeader;
class CMachineGetParameters;
class CMachineSendParameters;
class CQVDoc;
class QPushButton;
class QStackedWidget;

// The modeless "TQx3x Parameter Setup" sheet of a TQN3x or TQW35x parameter
// set: online its pages read from and write to the controller, offline they
// edit the set only, and for a document it holds the user registers alone,
// which Get and Send carry to and from the controller.
class CDlgTQx3x : public QDialog, public CBusy, public IKDV20Sheet, public IParameterSheet, public CParmAnswer {
  Q_OBJECT
public:
  enum class Mode { kOnline = 0, kOffline = 1, kDocument = 2 };
  enum ButtonId { kRefreshAll = 1084, kRefresh = 1086, kGet = 1085, kSend = 1003, kClose = 1139 };

  // The copy of the controller's set, owned; the window comes once the
  // opening check has told whether the controller answers.
  explicit CDlgTQx3x(std::unique_ptr<CParameters> set);
  // Document: the document's set stays the document's.
  CDlgTQx3x(const std::string& documentName, CQVDoc* document, QWidget* parent);
  ~CDlgTQx3x() override;

  // Document mode, before Create.
  void AttachParameters(CParameters* set);
  // Shows the window.
  void Create();

  Mode GetMode() const { return mode_; }
  CParameters* Parameters() const { return set_; }
  QPushButton* Button(int id) const { return buttons_.Button(id); }
  CKDV20TabHeader* Tabs() const { return tabs_; }
  CKDV20ProgressStrip* Strip() const { return strip_; }
  CModelessProgressDlg* ProgressWindow() const { return buttons_.Progress(); }
  CDlgTQx3xMainPage* MainPage() const { return main_; }
  CDlgTQx3xControlBits* ControlBitsPage() const { return controlBits_; }
  CDlgTQx3xUserRegisters* UserRegistersPage() const { return registers_; }
  CDlgTQx3xErrors* ErrorsPage() const { return errors_; }

  // IParameterSheet
  void ActivatePage(int page) override;
  CParmAnswer* DetectionAnswer() override { return relays_.NewAnswer(); }
  void DestroyWindow() override;

  // IKDV20Sheet: segments 1 Main, 2 Control Bits, 3 User Registers, 4 Errors.
  void SetPageProgress(int segment, int percent) override;
  void SetModified(bool modified) override;
  void SetAddress(std::uint8_t) override {}
  void SetBusy(bool appStarting) override { CBusy::SetBusy(appStarting); }
  void ClearBusy(bool appStarting) override { CBusy::ClearBusy(appStarting); }
  void PageFailed() override {}

  // CParmAnswer: the opening check, Get and Send.
  void OnDone() override;
  void OnProgress(unsigned done) override;
  void AddStep() override { ++expected_; }
  void OnFailed() override;

  void OnRefresh();
  void OnRefreshAll();
  void OnGet();
  void OnSend();
  void OnCloseButton();

protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override { OnCloseButton(); }
  void resizeEvent(QResizeEvent* event) override;

private:
  void Build(const std::string& title);
  void AddPage(QWidget* page, const char* tab);
  void MakeButtons();
  void ShowPage(int index);
  void Titled(const char* state);
  void Cleanup();
  void EndOwnOperations();
  bool FamilyMatches() const;

  Mode mode_;
  std::unique_ptr<CParameters> owned_;
  CParameters* set_ = nullptr;
  CQVDoc* document_ = nullptr;
  unsigned expected_ = 0;
  CMachineGetParameters* getMachine_ = nullptr;
  CMachineSendParameters* sendMachine_ = nullptr;
  bool getPending_ = false;
  bool sendPending_ = false;
  bool detectPending_ = false;
  bool frameForgot_ = false;
  bool closing_ = false;
  int requestedPage_ = 0;
  CDlgTQx3xMainPage* main_ = nullptr;
  CDlgTQx3xControlBits* controlBits_ = nullptr;
  CDlgTQx3xUserRegisters* registers_ = nullptr;
  CDlgTQx3xErrors* errors_ = nullptr;
  std::vector<CKDV20PageBase*> pages_;  // the pages that read a command-list page
  std::vector<QWidget*> shown_;         // every page, in tab order
  CSheetButtons buttons_;
  CAnswerRelays relays_{this};
  CKDV20ProgressStrip* strip_ = nullptr;
  CKDV20TabHeader* tabs_ = nullptr;
  QStackedWidget* stack_ = nullptr;
};
