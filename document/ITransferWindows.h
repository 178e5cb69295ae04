#pragma once
#include <memory>

class CMachine;
class IGetProgramLines;
class ISendProgramProgress;

// The windows the program transfers open: progress windows, the
// "Send with program" choice, the program-sent question and notice, and the
// main frame's online editor. The windows layer installs them; without
// them nothing is shown, every choice is Cancel and no action is taken.
class ITransferWindows {
public:
  // The "Send with program" dialog, as the caller sets it up.
  struct TransferChoiceSetup {
    bool setupEnabled = false;
    bool userRegistersEnabled = false;
    bool xRegistersEnabled = false;
    bool withProgram = false;  // "... With Program" or "... With Parameters"
    bool sending = false;      // "Send ..." or "Get ..."
    int highestUserRegister = 0;
  };
  struct TransferChoice {
    bool setup = false;
    bool userRegisters = false;
    bool xRegisters = false;
    bool Any() const { return setup || userRegisters || xRegisters; }
  };
  // The buttons of the program-sent question; Continue also for the window closed.
  enum class ProgramSentAction { kSave, kSaveAndReset, kSaveOnlineEditor, kRunProgram, kOnlineEditor, kContinue };

  virtual ~ITransferWindows() = default;
  // Opened and shown, both bars at 0, its "Abort" aborting machine.
  virtual std::unique_ptr<ISendProgramProgress> OpenProgress(CMachine* machine) = 0;
  virtual std::unique_ptr<IGetProgramLines> OpenLineCount() = 0;
  // Modal; false for Cancel.
  virtual bool AskTransferChoice(const TransferChoiceSetup& setup, TransferChoice& choice) = 0;
  // Modal; runAtPowerUp comes in as preset ("Yes" when set) and goes out as chosen.
  virtual ProgramSentAction AskProgramSent(bool programSaved, bool& runAtPowerUp) = 0;
  // The notice that closes itself after a second.
  virtual void ShowProgramNotice(const char* text) = 0;
  virtual void ToggleOnlineEditor() = 0;
};

// The process-wide windows; never null (a silent stand-in when none is installed).
ITransferWindows& TransferWindows();
void SetTransferWindows(ITransferWindows* windows);  // nullptr restores the stand-in
