#pragma once
#include <optional>
#include <string>

// The modal dialogs the recipe-tuning wizard's pages open. The windows
// show the real ones; tests script them.
class IDolvimarDialogs {
public:
  virtual ~IDolvimarDialogs() = default;
  // The new-project wizard started on the current project; false on Cancel,
  // else the new project file and recipe paths.
  virtual bool RunNewProject(const std::string& folder, const std::string& fileName, const std::string& recipePath,
                             std::string& projectPath, std::string& chosenRecipePath) = 0;
  // The recipe script editor on the project folder: true when a compile
  // succeeded while it was open.
  virtual bool EditRecipe(const std::string& projectFolder) = 0;
  virtual void ShowReport(const std::string& projectFolder) = 0;
  // The correction-factor dialog preset from percent: the radio index
  // chosen on OK, nothing on Cancel.
  virtual std::optional<int> AskCorrectionFactor(float percent) = 0;
};
