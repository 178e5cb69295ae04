#pragma once
#include <string>

#include <QWidget>

class CKDV20NewRCPProjectSheet;
class QLineEdit;

// Step 2 of the new-project wizard: the compiled recipe the project is made
// from, chosen in the recipe library.
class CKDV20NewRCPProjectPage1 : public QWidget {
  Q_OBJECT
public:
  enum ControlId { kRecipeName = 1371, kBrowse = 1216 };

  explicit CKDV20NewRCPProjectPage1(CKDV20NewRCPProjectSheet* sheet);

  void Init(const std::string& recipePath);
  const std::string& RecipePath() const { return recipePath_; }
  void OnSetActive();

private:
  void OnBrowse();

  CKDV20NewRCPProjectSheet* sheet_;
  QLineEdit* name_;
  std::string recipePath_;
};
