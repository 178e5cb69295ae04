#pragma once
#include <string>

#include <QWidget>

class CKDV20DolvimarSheet;
class QLineEdit;

// Step 1 of the recipe-tuning wizard: the tuning project (a folder with its
// .pro file) and the recipe it uses; opens one, makes a new one, or gives
// the current one another recipe.
class CKDV20DolvimarPageStart : public QWidget {
  Q_OBJECT
public:
  enum Id { kProjectPath = 1246, kOpen = 1236, kNewProject = 1044, kRecipeName = 1344, kNewRecipe = 1322 };

  explicit CKDV20DolvimarPageStart(CKDV20DolvimarSheet& sheet);

  // Takes the recipe path from the project file when it can be read.
  void SetProjectPath(const std::string& path);
  void SetRecipePath(const std::string& path);
  std::string GetProjectPath() const { return projectPath_; }
  std::string GetRecipePath() const { return recipePath_; }
  // The fields' text into the members.
  void TakeFields();
  void UpdateWizardButtons();

  void OnSetActive();
  // Next: false keeps the page, having said why.
  bool OnKillActive();

private:
  enum class Build { kBuilt, kNoProjectFile };

  void Show();
  void ButtonsFor(const QString& projectPath);
  void OnOpenProject();
  void OnNewProject();
  void OnNewRecipe();
  // The recipe into the project folder, the project file, the pointer file
  // and the recipe's settings; throws when the pointer file cannot be written.
  Build BuildProject();
  void ReadSettingsFromLibrary();
  void CompareWithMeasurement();

  CKDV20DolvimarSheet& sheet_;
  QLineEdit* projectField_;
  QLineEdit* recipeField_;
  std::string projectPath_;
  std::string recipeName_;
  std::string recipePath_;
};
