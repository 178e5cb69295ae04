#pragma once
#include <string>

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

// "Edit Recipe": the project's recipe script, saved, compiled into the
// project's compiled recipe and added to the recipe library. Accepted when
// it closes with Exit after a compile succeeded while it was open.
class CEditRecipeDlg : public QDialog {
  Q_OBJECT
public:
  enum ControlId { kEditor = 1262, kSave = 1259, kCompile = 1261, kAddToLibrary = 1263, kExit = 1376 };
  // The error line stands this many lines below the first one shown.
  static constexpr int kLinesAboveError = 11;

  CEditRecipeDlg(QWidget* parent, std::string projectFolder);

protected:
  void showEvent(QShowEvent* event) override;

private:
  void Load();
  // False when recipe.txt cannot be written; says so.
  bool Save();
  void Compile();
  void CompileInto(const std::string& output);
  void ShowErrorLine(int line);
  void AddToLibrary();
  // Copies the project's compiled recipe over to; says why it could not.
  bool CopyRecipe(const std::string& from, const std::string& to);
  // The editor's text with "\r\n" line ends, Latin-1.
  std::string Text() const;
  std::string ProjectFile(const char* name) const;

  std::string folder_;
  bool compiled_ = false;
  bool shown_ = false;
  QPlainTextEdit* editor_;
  QPushButton* compile_;
  QPushButton* add_;
};
