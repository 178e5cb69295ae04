#pragma once
#include <string>

#include <QDialog>

#include "app/CModelessProgressDlg.h"  // the buttons hold a pointer to it
#include "setup/windows/CSheetButtons.h"

class CKDV20NewRCPProjectPage0;
class CKDV20NewRCPProjectPage1;
class QStackedWidget;

// The two-step new-project wizard of the recipe tuning: the project's name
// and location, then its recipe. Accepted on Finish.
class CKDV20NewRCPProjectSheet : public QDialog {
  Q_OBJECT
public:
  enum Button { kBack = 12323, kNext = 12324, kFinish = 12325, kCancel = 2 };
  // Which wizard buttons a page offers; Finish takes the place of Next.
  enum WizardFlag : unsigned { kBackFlag = 1, kNextFlag = 2, kFinishFlag = 4, kDisabledFinishFlag = 8 };

  CKDV20NewRCPProjectSheet(const QString& caption, QWidget* parent, int firstPage);

  // The current project's folder and file name and its recipe.
  void Init(const std::string& folder, const std::string& fileName, const std::string& recipePath);
  void GetResult(std::string& projectPath, std::string& recipePath) const;

  // From page, only while it is the one shown.
  void SetWizardButtons(const QWidget* page, unsigned flags);
  int CurrentPage() const;
  CKDV20NewRCPProjectPage0* Page0() const { return page0_; }
  CKDV20NewRCPProjectPage1* Page1() const { return page1_; }

private:
  void OnButton(int id);
  void ShowPage(int page);

  QStackedWidget* pages_;
  CKDV20NewRCPProjectPage0* page0_;
  CKDV20NewRCPProjectPage1* page1_;
  CSheetButtons buttons_;
};
