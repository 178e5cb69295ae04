/*
 * Puts Qt dialogs behind the transfer interfaces, so that an operation deals with plain values and
 * abstract windows. The progress and line count windows are modeless and live as long as the
 * returned wrapper object. The Ask methods and the notice build a dialog on the stack, run it
 * modally and turn its members and result code back into the caller's types.
 */
#include "document/windows/CTransferWindows.h"

#include <QPointer>

#include "app/CMainFrame.h"
#include "document/windows/CDlgGetProgram.h"
#include "document/windows/CProgSentDlg.h"
#include "document/windows/CProgSentSaveOnline.h"
#include "document/windows/CSendProgramProgressDlg.h"
#include "document/windows/CSendWithProgramDlg.h"
#include "document/IGetProgramLines.h"
#include "document/ISendProgramProgress.h"

namespace {

// The operation owns its window through these; the window itself goes
// later, so an operation may end inside the window's own key press. The
// main frame's end takes its windows with it.
class ProgressWindow : public ISendProgramProgress {
public:
  // The machine is attached at once, so Abort has a target from the first moment the window can be
  // used.
  ProgressWindow(QWidget* parent, CMachine* machine) : dialog_(new CSendProgramProgressDlg(parent)) {
    dialog_->SetMachine(machine);
  }
  // Destroy defers the deletion to the event loop; a plain delete here could free the dialog while
  // one of its own handlers is still on the stack.
  ~ProgressWindow() override {
    if (dialog_) dialog_->Destroy();
  }
  void SetCaption(bool getting) override {
    if (dialog_) dialog_->SetCaption(getting);
  }
  void DisableAbort(bool disable) override {
    if (dialog_) dialog_->DisableAbort(disable);
  }
  void DisableParameters() override {
    if (dialog_) dialog_->DisableParameters();
  }
  void SetProgramProgress(int percent) override {
    if (dialog_) dialog_->SetProgramProgress(percent);
  }
  void SetParameterProgress(int percent) override {
    if (dialog_) dialog_->SetParameterProgress(percent);
  }

private:
  // Becomes null when the dialog is deleted along with its parent, which is why each call tests it
  // first.
  QPointer<CSendProgramProgressDlg> dialog_;
};

// Ties a line count dialog to the operation in the same way as ProgressWindow: destroying the
// wrapper ends the dialog, and calls after the dialog has gone do nothing.
class LineCountWindow : public IGetProgramLines {
public:
  explicit LineCountWindow(QWidget* parent) : dialog_(new CDlgGetProgram(parent)) {}
  ~LineCountWindow() override {
    if (dialog_) dialog_->Destroy();
  }
  void SetLine(int line) override {
    if (dialog_) dialog_->SetLine(line);
  }

private:
  QPointer<CDlgGetProgram> dialog_;
};

// Translates the dialog's exec() result. A code not listed, such as that of a dismissed dialog,
// means carrying on without an extra action.
ITransferWindows::ProgramSentAction ActionOf(int result) {
  using Action = ITransferWindows::ProgramSentAction;
  switch (result) {
    case CProgSentSaveOnline::kSave: return Action::kSave;
    case CProgSentSaveOnline::kSaveAndReset: return Action::kSaveAndReset;
    case CProgSentSaveOnline::kSaveOnlineEditor: return Action::kSaveOnlineEditor;
    case CProgSentSaveOnline::kRunProgram: return Action::kRunProgram;
    case CProgSentSaveOnline::kOnlineEditor: return Action::kOnlineEditor;
    default: return Action::kContinue;
  }
}

}  // namespace

QWidget* CTransferWindows::Parent() { return CMainFrame::Instance(); }

std::unique_ptr<ISendProgramProgress> CTransferWindows::OpenProgress(CMachine* machine) {
  return std::make_unique<ProgressWindow>(Parent(), machine);
}

std::unique_ptr<IGetProgramLines> CTransferWindows::OpenLineCount() {
  return std::make_unique<LineCountWindow>(Parent());
}

// Returns false when the dialog is not accepted, and choice is then unchanged. An entry that is
// ticked but disabled comes back ticked, since enabling and choosing travel separately.
bool CTransferWindows::AskTransferChoice(const TransferChoiceSetup& setup, TransferChoice& choice) {
  CSendWithProgramDlg dialog(Parent());
  dialog.m_SetupEnabled = setup.setupEnabled ? 1 : 0;
  dialog.m_UserRegistersEnabled = setup.userRegistersEnabled ? 1 : 0;
  dialog.m_XRegistersEnabled = setup.xRegistersEnabled ? 1 : 0;
  dialog.m_WithProgram = setup.withProgram ? 1 : 0;
  dialog.m_Sending = setup.sending ? 1 : 0;
  dialog.m_HighestUserRegister = setup.highestUserRegister;
  dialog.m_Setup = choice.setup ? 1 : 0;
  dialog.m_UserRegisters = choice.userRegisters ? 1 : 0;
  dialog.m_XRegisters = choice.xRegisters ? 1 : 0;
  if (dialog.exec() != QDialog::Accepted) return false;
  choice.setup = dialog.m_Setup != 0;
  choice.userRegisters = dialog.m_UserRegisters != 0;
  choice.xRegisters = dialog.m_XRegisters != 0;
  return true;
}

ITransferWindows::ProgramSentAction CTransferWindows::AskProgramSent(bool programSaved, bool& runAtPowerUp) {
  CProgSentSaveOnline dialog(Parent());
  dialog.m_RunAtPowerUp = runAtPowerUp ? 1 : 0;
  // Has to come before exec(), which does not return until the dialog is closed.
  if (programSaved) dialog.SetProgramSaved();
  const int result = dialog.exec();
  // Written back whichever way the dialog ended, unlike the choice in AskTransferChoice.
  runAtPowerUp = dialog.m_RunAtPowerUp == 1;
  return ActionOf(result);
}

void CTransferWindows::ShowProgramNotice(const char* text) {
  CProgSentDlg dialog(Parent(), QString::fromLatin1(text));
  dialog.exec();
}

void CTransferWindows::ToggleOnlineEditor() {
  if (CMainFrame* frame = CMainFrame::Instance()) frame->ToggleOnlineEditor();
}
