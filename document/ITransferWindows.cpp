/*
 * Keeps the one set of transfer windows for the process. TransferWindows() hands out the installed
 * object or else the silent one, whose methods show nothing and answer Cancel or Continue, so
 * callers need no null check.
 */
#include "document/ITransferWindows.h"

#include "document/IGetProgramLines.h"
#include "document/ISendProgramProgress.h"

namespace {

class SilentProgress : public ISendProgramProgress {
public:
  void SetCaption(bool) override {}
  void DisableAbort(bool) override {}
  void DisableParameters() override {}
  void SetProgramProgress(int) override {}
  void SetParameterProgress(int) override {}
};

class SilentLineCount : public IGetProgramLines {
public:
  void SetLine(int) override {}
};

class SilentWindows : public ITransferWindows {
public:
  // Even here an object comes back, so progress can be driven without testing for null.
  std::unique_ptr<ISendProgramProgress> OpenProgress(CMachine*) override { return std::make_unique<SilentProgress>(); }
  std::unique_ptr<IGetProgramLines> OpenLineCount() override { return std::make_unique<SilentLineCount>(); }
  bool AskTransferChoice(const TransferChoiceSetup&, TransferChoice&) override { return false; }
  // runAtPowerUp stays as the caller preset it.
  ProgramSentAction AskProgramSent(bool, bool&) override { return ProgramSentAction::kContinue; }
  void ShowProgramNotice(const char*) override {}
  void ToggleOnlineEditor() override {}
};

SilentWindows silent;
ITransferWindows* installed = nullptr;

}  // namespace

ITransferWindows& TransferWindows() { return installed ? *installed : silent; }

// Only the pointer is kept: the owner must pass nullptr before destroying the object.
void SetTransferWindows(ITransferWindows* windows) { installed = windows; }
