#pragma once
#include <string>

#include <QWidget>

class CKDV20NewRCPProjectSheet;
class QLineEdit;

// Step 1 of the new-project wizard: the project's name and the folder the
// project folder goes in.
class CKDV20NewRCPProjectPage0 : public QWidget {
  Q_OBJECT
public:
  enum ControlId { kName = 1240, kLocation = 1237, kBrowse = 1236 };

  explicit CKDV20NewRCPProjectPage0(CKDV20NewRCPProjectSheet* sheet);

  // folder: the current project's folder; fileName: its project file's name.
  void Init(const std::string& folder, const std::string& fileName);
  // Location + "/" + name + ".pro".
  std::string GetProjectFile() const;
  // Where new projects go unless the current one lies elsewhere; ends in '/'.
  static std::string DefaultLocation();
  void OnSetActive();

private:
  void ShowLocation();
  void OfferNext();
  void OnNameChanged();
  void OnBrowse();

  CKDV20NewRCPProjectSheet* sheet_;
  QLineEdit* name_;
  QLineEdit* location_;
  std::string locationFolder_;  // ends in '/'
  std::string locationText_;
  std::string projectName_;
};
