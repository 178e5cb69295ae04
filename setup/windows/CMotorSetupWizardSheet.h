#pragma once
#include <cstdint>
#include <memory>

#include <QDialog>
#include <QPointer>

#include "app/CBusy.h"
#include "app/CModelessProgressDlg.h"
#include "setup/windows/CSheetButtons.h"
#include "tuning/operations/IMotorSetupWizardSheet.h"

class CDlgMotorSetupProp1;
class CDlgMotorSetupProp2;
class CMachineMotorSetupWizard;
class CMainFrame;
class QStackedWidget;

// The modeless two-page motor setup wizard over its operation; it deletes
// itself when it closes and the frame forgets it.
class CMotorSetupWizardSheet : public QDialog, public CBusy, public IMotorSetupWizardSheet {
  Q_OBJECT
public:
  enum Button { kBack = 12323, kNext = 12324, kFinish = 12325, kCancel = 2 };

  CMotorSetupWizardSheet(const QString& caption, CMainFrame* frame, int selectPage);
  ~CMotorSetupWizardSheet() override;

  void SetBasics(std::uint8_t poles, float meanCurrent, float peakCurrent, int pulses);
  // The one wizard button that shows beside Cancel.
  void SetWizardButtons(Button shown, bool enabled = true);

  // IMotorSetupWizardSheet
  void StartCurrentFilterStep() override;
  void BackToBasics() override;
  void OpenAutoTuning(std::uint8_t address) override;
  void CloseWizard() override;

  CDlgMotorSetupProp1* Basics() const;
  CDlgMotorSetupProp2* Tests() const;
  CMachineMotorSetupWizard* Operation() const { return operation_.get(); }
  int CurrentPage() const;

public slots:
  void reject() override;

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  void OnButton(int id);
  void ShowPage(int page);

  CMainFrame* frame_;
  QStackedWidget* pages_;
  // A page that went is no page of the wizard any more.
  QPointer<CDlgMotorSetupProp1> basics_;
  QPointer<CDlgMotorSetupProp2> tests_;
  CSheetButtons buttons_;
  std::unique_ptr<CMachineMotorSetupWizard> operation_;
  bool closed_ = false;
};
