/*
 * Declares the wizard window that stands between three parties: the operation that drives the
 * tuning, the design that calculates the filter, and the five pages that hold what the user
 * entered. The operation and the design each see the sheet through an interface of their own, and
 * both are answered from the same page values. Pages call the sheet's public methods to set the
 * wizard buttons, start an identification or send parameters. The sheet owns the design but not
 * the operation, whose pointer is cleared when the window is taken down.
 */
#pragma once
#include <functional>
#include <memory>
#include <string>

#include <QDialog>

#include "tuning/windows/IDolvimarDialogs.h"
#include "tuning/operations/IDolvimarOperation.h"
#include "tuning/operations/IDolvimarSheet.h"
#include "tuning/operations/IRecipeDesign.h"
#include "tuning/operations/IRecipeDesignPages.h"

class CKDV20DolvimarPageStart;
class CKDV20DolvimarPage2;
class CKDV20DolvimarPage3;
class CKDV20DolvimarPage4;
class CKDV20DolvimarPage5;
class QPushButton;
class QStackedWidget;

// "Varnelo Tuning": the modeless five-step recipe-tuning wizard, the only
// way between its pages and the operation that owns it; it holds the
// design and keeps the wizard's settings in the RCPSHEET section.
class CKDV20DolvimarSheet : public QDialog, public IDolvimarSheet, public IRecipeDesignPages {
  Q_OBJECT
public:
  using DesignMaker = std::function<std::unique_ptr<IRecipeDesign>(IRecipeDesignPages&)>;
  // MakeButton stores these numbers in the object names and OnButton switches on them, so they
  // must stay distinct.
  enum Button { kBackButton = 12323, kNextButton = 12324, kFinishButton = 12325, kCancelButton = 2, kReset = 1212 };
  // The wizard buttons a page offers, combined.
  enum Offer { kBack = 1, kNext = 2, kFinish = 4, kDisabledFinish = 8 };

  // operation and dialogs are kept by address and must live as long as the sheet uses them.
  // makeDesign is called once, during construction, and is not kept.
  CKDV20DolvimarSheet(IDolvimarOperation& operation, const DesignMaker& makeDesign, IDolvimarDialogs& dialogs,
                      QWidget* parent);
  // Aborts the operation if the sheet is deleted before DestroyWindow has let go of it.
  ~CKDV20DolvimarSheet() override;

  // IDolvimarSheet
  void LoadSettings() override;
  // Not QWidget::show, which it calls: this one also returns the wizard to its first step.
  void Show() override;
  // Switching on sets the buttons anew for the current step instead of restoring the earlier ones.
  void EnableWizard(bool on) override;
  void ShowTestList() override;
  void AddTestRow(const std::string& name, const std::string& status) override;
  void SetTestStatus(int row, const std::string& status, bool last) override;
  void SetPeakCurrent(float amperes) override;
  float GetPeakCurrent() const override;
  void SetPR(int pr) override;
  int GetPR() const override;
  void SetPOL(int pol) override;
  int GetPOL() const override;
  void SetIntDiv(int intDiv) override;
  int GetIntDiv() const override;
  void SetTDIR(std::uint8_t direction) override;
  std::uint8_t GetTDIR() const override;
  void SetBandwidthIndex(int index) override;
  int GetBandwidthIndex() const override;
  float GetLongestSampleTime() const override;
  void StoreMeasurement1(std::span<const float> record) override;
  void StoreMeasurement2(std::span<const float> record) override;
  void SaveMeasurement() override;
  void BuildMeasurementImage(float sampleFactor) override;
  void SetMeasuredSampleTime(float ms) override;
  void SetMeasuredIntDiv(int intDiv) override;
  void SetMeasuredPeakCurrent(float amperes) override;
  void SetMeasuredBandwidth(int index) override;
  void OnIdentificationDone() override;
  // Hides the window at once but leaves the deletion to Qt's event loop, so a handler of the sheet
  // that is still running can finish.
  void DestroyWindow() override;

  // IRecipeDesignPages
  std::string ProjectFolder() const override { return GetProjectFolder(); }
  // Same value under two names: the design asks through this one and the operation through
  // GetIntDiv, so they cannot disagree.
  int IntDiv() const override { return GetIntDiv(); }
  float PeakCurrent() const override { return GetPeakCurrent(); }
  int BandwidthHz() const override { return GetBandwidthHz(); }
  int SystemOrder() const override;
  void SetSystemOrder(int order) override;
  int UserAccess() const override;
  void SetUserAccess(int level) override;
  int MaxVelocity() const override;
  int PR() const override { return GetPR(); }
  float LongestSampleTime() const override { return GetLongestSampleTime(); }
  int SampleFactorIndex() const override;
  void SetSampleFactorIndex(int index) override;
  bool UsePrefilter() const override;
  int PrefilterValue() const override;
  void SetInfoText(const std::string& text) override;
  void SetZerosText(const std::string& text) override;
  void SetPolesText(const std::string& text) override;
  void SetFactorMask(std::uint16_t mask) override;
  // Lets the design take Next away while Back stays usable.
  void OfferBackOnly() override { SetWizardButtons(kBack); }
  void Log(const std::string& line) override;

  // For the pages.
  void SetWizardButtons(int offers);
  void ShowResetButton(bool show);
  // step counts from 1, unlike CurrentStep.
  void OnStepChanged(int step);
  void StartIdentification(bool fixedTorque, int torque1Percent, bool secondTorque, int torque2Percent,
                           bool useCurrentFilter, bool initialise);
  void SendParameters(bool sendPPAR, bool sendVPAR, bool save);
  std::string GetProjectFile() const;
  std::string GetProjectFolder() const;
  std::string GetProjectFileName() const;
  std::string GetRecipePath() const;
  // False, having said "Failed to open Projectfile!", when path cannot be read.
  bool CheckProjectFile(const std::string& path) const;
  int GetBandwidthHz() const;
  bool MeasurementMatchesSettings() const { return design_->MeasurementMatchesSettings(); }
  // The reference can be used to change the design even though the method is const; it is valid as
  // long as the sheet.
  IRecipeDesign& Design() const { return *design_; }
  IDolvimarDialogs& Dialogs() const { return dialogs_; }

  int CurrentStep() const;  // 0..4
  // The pages are children of the stacked widget, so Qt deletes them; callers must not.
  CKDV20DolvimarPageStart* PageStart() const { return pageStart_; }
  CKDV20DolvimarPage2* Page2() const { return page2_; }
  CKDV20DolvimarPage3* Page3() const { return page3_; }
  CKDV20DolvimarPage4* Page4() const { return page4_; }
  CKDV20DolvimarPage5* Page5() const { return page5_; }

public slots:
  void reject() override;

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  void OnButton(int id);
  void ShowPage(int index);
  void SaveSettings();
  // Cancel, Finish and the close box.
  void OnCloseWizard();

  // Null once DestroyWindow or the destructor has run, so each use must test it first.
  IDolvimarOperation* operation_;
  IDolvimarDialogs& dialogs_;
  // Declared ahead of the page pointers and so made first. It is also destroyed before Qt deletes
  // the pages, whose destructors therefore must not use it.
  std::unique_ptr<IRecipeDesign> design_;
  QStackedWidget* pages_;
  CKDV20DolvimarPageStart* pageStart_;
  CKDV20DolvimarPage2* page2_;
  CKDV20DolvimarPage3* page3_;
  CKDV20DolvimarPage4* page4_;
  CKDV20DolvimarPage5* page5_;
  QPushButton* back_;
  QPushButton* next_;
  QPushButton* finish_;
  QPushButton* cancel_;
  QPushButton* reset_;
  int send2PPAR_ = 1;
  int send2VPAR_ = 1;
  // One flag per page index, set at its first showing; decides whether FirstDisplay still has to
  // run.
  std::vector<bool> displayed_;
};
