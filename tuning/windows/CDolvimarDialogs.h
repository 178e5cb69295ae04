/*
 * Puts the wizard's dialogs behind the overrides of an interface, so that a caller can run them
 * without knowing the window classes. The parent widget is optional and is kept as a plain
 * pointer.
 */
#pragma once
#include "tuning/windows/IDolvimarDialogs.h"

class QWidget;

// The recipe-tuning wizard's modal dialogs, the real windows.
class CDolvimarDialogs : public IDolvimarDialogs {
public:
  explicit CDolvimarDialogs(QWidget* parent = nullptr) : parent_(parent) {}

  bool RunNewProject(const std::string& folder, const std::string& fileName, const std::string& recipePath,
                     std::string& projectPath, std::string& chosenRecipePath) override;
  bool EditRecipe(const std::string& projectFolder) override;
  void ShowReport(const std::string& projectFolder) override;
  std::optional<int> AskCorrectionFactor(float percent) override;

private:
  QWidget* parent_;
};
