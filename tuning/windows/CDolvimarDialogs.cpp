/*
 * Runs each dialog modally over the same parent and turns its end code into a plain result, except
 * for the report, whose code is dropped.
 */
#include "tuning/windows/CDolvimarDialogs.h"

#include "tuning/windows/CCorrectionFactorDlg.h"
#include "tuning/windows/CEditRecipeDlg.h"
#include "tuning/windows/CKDV20NewRCPProjectSheet.h"
#include "tuning/windows/CReportViewDlg.h"

bool CDolvimarDialogs::RunNewProject(const std::string& folder, const std::string& fileName,
                                     const std::string& recipePath, std::string& projectPath,
                                     std::string& chosenRecipePath) {
  CKDV20NewRCPProjectSheet wizard(QStringLiteral("Hej"), parent_, 0);
  wizard.Init(folder, fileName, recipePath);
  // On a cancel both output strings are left as the caller passed them.
  if (wizard.exec() == QDialog::Rejected) return false;
  wizard.GetResult(projectPath, chosenRecipePath);
  return true;
}

bool CDolvimarDialogs::EditRecipe(const std::string& projectFolder) {
  return CEditRecipeDlg(parent_, projectFolder).exec() == QDialog::Accepted;
}

void CDolvimarDialogs::ShowReport(const std::string& projectFolder) { CReportViewDlg(parent_, projectFolder).exec(); }

std::optional<int> CDolvimarDialogs::AskCorrectionFactor(float percent) {
  CCorrectionFactorDlg dialog(parent_, percent);
  // RadioIndex is -1 until OK, so it is read only after acceptance. The result is a row, not a
  // percentage: 50 confirmed unchanged returns 2, and 0 is a real choice.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.RadioIndex();
}
