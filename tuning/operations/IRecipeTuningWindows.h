#pragma once
#include <string>

class CMachineReceptTuning;
class IDolvimarOperation;
class IDolvimarSheet;

// What the recipe-tuning operation needs of the main frame: its wizard
// sheet, the prompt before each test and the end of its running mark. The
// main frame implements it; tests record the calls.
class IRecipeTuningWindows {
public:
  virtual ~IRecipeTuningWindows() = default;
  // The wizard for operation, over the main window, not yet shown; null when
  // none can be made. It deletes itself after DestroyWindow.
  virtual IDolvimarSheet* CreateSheet(IDolvimarOperation& operation) = 0;
  // The prompt before a test: IAutoTuneDialogs::kOk, kCancel or kAlways.
  virtual int AskNextTest(const std::string& text) = 0;
  // The operation goes; a frame that started another since keeps its mark.
  virtual void RecipeTuningEnded(const CMachineReceptTuning& operation) = 0;
};
