#pragma once
#include "document/ITransferWindows.h"

class QWidget;

// The transfer windows as dialogs, above the main frame when there is one.
class CTransferWindows : public ITransferWindows {
public:
  std::unique_ptr<ISendProgramProgress> OpenProgress(CMachine* machine) override;
  std::unique_ptr<IGetProgramLines> OpenLineCount() override;
  bool AskTransferChoice(const TransferChoiceSetup& setup, TransferChoice& choice) override;
  ProgramSentAction AskProgramSent(bool programSaved, bool& runAtPowerUp) override;
  void ShowProgramNotice(const char* text) override;
  void ToggleOnlineEditor() override;

private:
  static QWidget* Parent();
};
