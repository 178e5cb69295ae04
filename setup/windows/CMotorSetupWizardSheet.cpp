/*
 * Shows the two wizard pages in a stack over one operation, which is given the sheet as its
 * IMotorSetupWizardSheet. Values entered go to the operation through SetBasics, and the interface
 * methods switch the page, set the status text or pass the request on to the frame. Finish, Cancel
 * and reject ask the frame to close the wizard instead of closing it here. The frame is told of
 * the end once, by closeEvent or else by the destructor.
 */
#include "setup/windows/CMotorSetupWizardSheet.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QStackedWidget>

#include "app/CMainFrame.h"
#include "app/CPageKeys.h"
#include "setup/windows/CDlgMotorSetupProp1.h"
#include "setup/windows/CDlgMotorSetupProp2.h"
#include "tuning/operations/CMachineMotorSetupWizard.h"

namespace {

constexpr int kWidth = 360;
constexpr int kHeight = 240;
constexpr int kAutoTuningPage = 4;

}  // namespace

CMotorSetupWizardSheet::CMotorSetupWizardSheet(const QString& caption, CMainFrame* frame, int selectPage)
    : QDialog(frame),
      CBusy(this),
      frame_(frame),
      pages_(new QStackedWidget(this)),
      basics_(new CDlgMotorSetupProp1(this)),
      tests_(new CDlgMotorSetupProp2) {
  setWindowTitle(caption);
  setAttribute(Qt::WA_DeleteOnClose);
  operation_ = std::make_unique<CMachineMotorSetupWizard>(frame->Bus(), CMainFrame::GetCurrentAddress(), this);
  operation_->Start();
  pages_->addWidget(basics_);
  // This page was made without a parent; the stack becomes its owner here.
  pages_->addWidget(tests_);
  buttons_.Make(this, {{kBack, "< &Back"}, {kNext, "&Next >"}, {kFinish, "&Finish"}, {kCancel, "Cancel"}},
                [this](int id) { OnButton(id); });
  // Needs the buttons from Make, since Button returns null for an id that was not made.
  CPageKeys::ForWizard(*this, *buttons_.Button(kBack), *buttons_.Button(kNext));
  setFixedSize(kWidth, kHeight);
  // The pages get what the button row leaves: 240 - 24 - 2 * 6 = 204 pixels of height.
  pages_->setGeometry(0, 0, kWidth, kHeight - CSheetButtons::kHeight - 2 * CSheetButtons::kMargin);
  buttons_.Place(kWidth, kHeight);
  ShowPage(selectPage);
}

// A sheet deleted without a close event still has to tell the frame; after closeEvent, closed_
// keeps it from touching a frame that may be gone.
CMotorSetupWizardSheet::~CMotorSetupWizardSheet() {
  operation_.reset();
  if (!closed_) frame_->MotorSetupWizardEnded();
}

CDlgMotorSetupProp1* CMotorSetupWizardSheet::Basics() const { return basics_; }

CDlgMotorSetupProp2* CMotorSetupWizardSheet::Tests() const { return tests_; }

// Counts as page 0 once the tests page is gone.
int CMotorSetupWizardSheet::CurrentPage() const { return tests_ && pages_->currentWidget() == tests_ ? 1 : 0; }

// Any page number but 0 means the tests page. If the wanted page is gone, the one on show stays.
void CMotorSetupWizardSheet::ShowPage(int page) {
  if (page == 0 && basics_) {
    pages_->setCurrentWidget(basics_);
    basics_->OnSetActive();
  } else if (page != 0 && tests_) {
    pages_->setCurrentWidget(tests_);
    tests_->OnSetActive();
  }
}

void CMotorSetupWizardSheet::SetWizardButtons(Button shown, bool enabled) {
  for (const Button b : {kBack, kNext, kFinish}) {
    QPushButton* button = buttons_.Button(b);
    button->setVisible(b == shown);
    // Only the shown button follows enabled; the hidden ones are left enabled.
    button->setEnabled(b != shown || enabled);
  }
}

void CMotorSetupWizardSheet::OnButton(int id) {
  if (id == kCancel || id == kFinish) {
    frame_->CloseMotorSetupWizard();
    return;
  }
  // The first page can hold the user back: Next moves on only when its OnKillActive returns true.
  if (id == kNext && CurrentPage() == 0 && basics_ && basics_->OnKillActive()) ShowPage(1);
}

// The busy state outlasts this call. BackToBasics clears it with the same flag, true, because the
// two kinds of busy are counted apart.
void CMotorSetupWizardSheet::SetBasics(std::uint8_t poles, float meanCurrent, float peakCurrent, int pulses) {
  SetBusy(true);
  SetWizardButtons(kFinish, false);
  operation_->SetBasics(poles, meanCurrent, peakCurrent, pulses);
}

void CMotorSetupWizardSheet::StartCurrentFilterStep() {
  if (tests_) tests_->SetStatus("Tuning Current Filter...");
  operation_->StartCurrentFilterStep();
}

void CMotorSetupWizardSheet::BackToBasics() {
  ShowPage(0);
  ClearBusy(true);
}

void CMotorSetupWizardSheet::OpenAutoTuning(std::uint8_t address) { frame_->ShowParameterSheet(address, kAutoTuningPage); }

void CMotorSetupWizardSheet::CloseWizard() { frame_->CloseMotorSetupWizard(); }

void CMotorSetupWizardSheet::reject() { frame_->CloseMotorSetupWizard(); }

void CMotorSetupWizardSheet::closeEvent(QCloseEvent* event) {
  // Nothing may reach the controller once the window is going.
  operation_.reset();
  // The frame may be gone by the time the deferred delete runs.
  closed_ = true;
  frame_->MotorSetupWizardEnded();
  event->accept();
}
