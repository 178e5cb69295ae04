#pragma once
#include <memory>
#include <string>
#include <vector>

#include <QPointer>

#include "setup/windows/CDlgTQx3xControlBits.h"
#include "setup/windows/CDlgTQx3xErrors.h"
#include "setup/windows/CDlgTQx3xMainPage.h"
#include "setup/windows/CDlgTQx3xUserRegisters.h"
#include "setup/windows/CSetupSheetBase.h"

class QPushButton;

// The modeless "TQx3x Parameter Setup" sheet of a TQN3x or TQW35x parameter
// set: online its pages read from and write to the controller, offline they
// edit the set only, and for a document it holds the user registers alone,
// which Get and Send carry to and from the controller.
class CDlgTQx3x : public CSetupSheetBase {
  Q_OBJECT
public:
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

  QPushButton* Button(int id) const { return buttons_.Button(id); }
  CKDV20TabHeader* Tabs() const { return tabs_; }
  CKDV20ProgressStrip* Strip() const { return strip_; }
  CModelessProgressDlg* ProgressWindow() const { return buttons_.Progress(); }
  CDlgTQx3xMainPage* MainPage() const { return main_; }
  CDlgTQx3xControlBits* ControlBitsPage() const { return controlBits_; }
  CDlgTQx3xUserRegisters* UserRegistersPage() const { return registers_; }
  CDlgTQx3xErrors* ErrorsPage() const { return errors_; }

  // IKDV20Sheet: progress segments 1 Main, 2 Control Bits, 3 User Registers, 4 Errors.
  void SetAddress(std::uint8_t) override {}
  void PageFailed() override {}

  // CParmAnswer: the opening check, Get and Send.
  void OnDone() override;
  void OnProgress(unsigned done) override;
  void OnFailed() override;

  void OnRefresh();
  void OnRefreshAll();
  void OnGet();
  void OnSend();
  void OnCloseButton() override;

protected:
  void EndOwnExtras() override;

private:
  void Build(const std::string& title);
  void MakeButtons();
  void ShowPage(int index);
  void Titled(const char* state);
  bool FamilyMatches() const;

  bool detectPending_ = false;
  // Each reads empty once its page has gone.
  QPointer<CDlgTQx3xMainPage> main_;
  QPointer<CDlgTQx3xControlBits> controlBits_;
  QPointer<CDlgTQx3xUserRegisters> registers_;
  QPointer<CDlgTQx3xErrors> errors_;
};
