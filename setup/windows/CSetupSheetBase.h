#pragma once
#include <memory>
#include <string>
#include <vector>

#include <QDialog>

#include "app/CBusy.h"
#include "app/CModelessProgressDlg.h"
#include "app/IParameterSheet.h"
#include "machines/CGuarded.h"
#include "machines/CParmAnswer.h"
#include "setup/CAnswerRelays.h"
#include "setup/windows/CSheetButtons.h"
#include "setup/windows/IKDV20Sheet.h"

class CKDV20PageBase;
class CKDV20ProgressStrip;
class CKDV20TabHeader;
class CMachineGetParameters;
class CMachineSendParameters;
class CParameters;
class CQVDoc;
class QStackedWidget;

// What the modeless parameter sheets of both families share: the set they show (owned
// online and offline, the document's for a document), their pages, Get and Send, the
// buttons, and how they end.
class CSetupSheetBase : public QDialog,
                        public CBusy,
                        public IKDV20Sheet,
                        public IParameterSheet,
                        public CParmAnswer {
  Q_OBJECT
public:
  enum class Mode { kOnline = 0, kOffline = 1, kDocument = 2 };

  Mode GetMode() const { return mode_; }
  CParameters* Parameters() const { return set_; }

  // IParameterSheet
  void ActivatePage(int page) override;
  CParmAnswer* DetectionAnswer() override { return relays_.NewAnswer(); }
  void DestroyWindow() override;

  // IKDV20Sheet
  void SetPageProgress(int slot, int percent) override;
  void SetModified(bool modified) override;
  void SetBusy(bool appStarting) override { CBusy::SetBusy(appStarting); }
  void ClearBusy(bool appStarting) override { CBusy::ClearBusy(appStarting); }

  // CParmAnswer
  void AddStep() override { ++expected_; }

  virtual void OnCloseButton() = 0;

protected:
  // Online and offline: the copy of the controller's set, owned; a document's set stays the
  // document's.
  CSetupSheetBase(QWidget* parent, Mode mode, std::unique_ptr<CParameters> owned, CQVDoc* document);
  ~CSetupSheetBase() override;
  // The sheet's own operations end, its pages go and whoever opened it forgets it; each
  // sheet's destructor calls it first, while its own part still stands.
  void Release();

  // The window's title, flags and layout: the progress strip, the tabs and the pages.
  void BuildFrame(const std::string& title, CKDV20ProgressStrip* strip);
  // Shows the window at the page asked for, its buttons made.
  void ShowAtRequestedPage();
  // A page in tab order, owned by the sheet; reads: it is a page of the command list.
  void AddPage(QWidget* page, const QString& tab, bool reads);
  // The pages and the sheet's own operations end before anything they use goes.
  void EndOwnOperations();
  // What a sheet ends besides, after its pages are detached.
  virtual void EndOwnExtras() {}
  void Cleanup();

  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void reject() override { OnCloseButton(); }
  void resizeEvent(QResizeEvent* event) override;

  Mode mode_;
  CSheetButtons buttons_;
  std::unique_ptr<CParameters> owned_;
  CParameters* set_ = nullptr;
  CQVDoc* document_ = nullptr;
  unsigned expected_ = 0;
  CGuarded<CMachineGetParameters> getMachine_;
  CGuarded<CMachineSendParameters> sendMachine_;
  bool getPending_ = false;
  bool sendPending_ = false;
  bool closing_ = false;
  int requestedPage_ = 0;
  std::vector<CKDV20PageBase*> pages_;  // the pages that read a command-list page
  std::vector<QWidget*> shown_;         // every page, in tab order
  std::vector<CKDV20PageBase*> reading_;  // for each page shown, itself if it reads
  CAnswerRelays relays_{this};
  CKDV20ProgressStrip* strip_ = nullptr;
  CKDV20TabHeader* tabs_ = nullptr;
  QStackedWidget* stack_ = nullptr;

private:
  // A page that went by itself is no page of the sheet any more.
  void ForgetPage(int index);
};
