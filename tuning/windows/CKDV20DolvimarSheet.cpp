/*
 * Moves the user through five stacked pages and passes values between those pages, the recipe
 * design and the running operation. A button click arrives in OnButton, which may ask the current
 * page for leave and then calls ShowPage, and the new page sets the wizard buttons from its
 * OnSetActive. Page values are stored in the pages themselves, so most getters and setters here
 * just forward. Closing is a request: settings are saved, the operation is told to abort, and
 * DestroyWindow later takes the window down. From then on operation_ is null, and calls meant for
 * the operation are dropped.
 */
#include "tuning/windows/CKDV20DolvimarSheet.h"

#include <memory>

#include <utility>

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/CMainFrame.h"
#include "app/CPageKeys.h"
#include "app/CRegistry.h"
#include "app/FileNames.h"
#include "link/CControllerBus.h"
#include "platform/IQuestions.h"
#include "platform/RegularFileReader.h"
#include "tuning/windows/CKDV20DolvimarPage2.h"
#include "tuning/windows/CKDV20DolvimarPage3.h"
#include "tuning/windows/CKDV20DolvimarPage4.h"
#include "tuning/windows/CKDV20DolvimarPage5.h"
#include "tuning/windows/CKDV20DolvimarPageStart.h"
#include "tuning/windows/DolvimarLook.h"

namespace {

// Step numbers here are indexes into pages_, from 0 to 4; kSteps also sizes displayed_, which
// ShowPage indexes without a range check.
constexpr int kSteps = 5;
constexpr int kStartStep = 0;
constexpr int kIdentificationStep = 2;
constexpr int kSendStep = 4;

QPushButton* MakeButton(QWidget* parent, int id, const char* text) {
  return dolvimar::Named(new QPushButton(QString::fromLatin1(text), parent), id);
}

}  // namespace

// The design is made before the pages exist, so makeDesign may keep the reference it gets but must
// not ask the sheet for page values yet. The pages in turn are made before the buttons, so their
// constructors must not call SetWizardButtons or ShowResetButton.
CKDV20DolvimarSheet::CKDV20DolvimarSheet(IDolvimarOperation& operation, const DesignMaker& makeDesign,
                                         IDolvimarDialogs& dialogs, QWidget* parent)
    : QDialog(parent),
      operation_(&operation),
      dialogs_(dialogs),
      design_(makeDesign(*this)),
      pages_(new QStackedWidget(this)),
      displayed_(kSteps, false) {
  setWindowTitle(QStringLiteral("Varnelo Tuning"));
  setModal(false);
  pageStart_ = new CKDV20DolvimarPageStart(*this);
  page2_ = new CKDV20DolvimarPage2(*this);
  page3_ = new CKDV20DolvimarPage3(*this);
  page4_ = new CKDV20DolvimarPage4(*this);
  page5_ = new CKDV20DolvimarPage5(*this);
  // The order in this list gives each page its index, which the switch in ShowPage and the step
  // constants rely on.
  for (QWidget* page : std::initializer_list<QWidget*>{pageStart_, page2_, page3_, page4_, page5_}) {
    pages_->addWidget(page);
  }
  reset_ = MakeButton(this, kReset, "&Reset Controller");
  back_ = MakeButton(this, kBackButton, "< &Back");
  next_ = MakeButton(this, kNextButton, "&Next >");
  finish_ = MakeButton(this, kFinishButton, "Finish");
  cancel_ = MakeButton(this, kCancelButton, "Cancel");
  auto* row = new QHBoxLayout;
  row->addWidget(reset_);
  row->addStretch();
  for (QPushButton* button : {back_, next_, finish_, cancel_}) row->addWidget(button);
  for (QPushButton* button : {reset_, back_, next_, finish_, cancel_}) {
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a text field
    // would then press one of them.
    button->setAutoDefault(false);
    // The object name set by MakeButton is read back as two leading characters and then the
    // number, so the reset button yields 1212. If the form of that name changes, this must change
    // too, or OnButton gets a wrong id.
    const int id = button->objectName().mid(2).toInt();
    connect(button, &QPushButton::clicked, this, [this, id] { OnButton(id); });
  }
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pages_);
  layout->addLayout(row);
  reset_->hide();
  CPageKeys::ForWizard(*this, *back_, *next_);
  // Selects the page without running its OnSetActive; that waits for Show, and until then no
  // wizard button is enabled.
  pages_->setCurrentIndex(kStartStep);
  SetWizardButtons(0);
}

// A wizard deleted while its operation runs: the operation reads it empty
// from now on and ends as a close would end it.
CKDV20DolvimarSheet::~CKDV20DolvimarSheet() {
  // Both steps run in the destructor's body, while the design and the pages still exist.
  SheetLifetime().End();
  // The pointer is cleared before Abort, so anything Abort sets off in this sheet finds no
  // operation to call again. After DestroyWindow it is already null and no second abort is sent.
  if (IDolvimarOperation* operation = std::exchange(operation_, nullptr)) operation->Abort();
}

void CKDV20DolvimarSheet::Show() {
  show();
  // Goes through ShowPage even if the first page is already selected, because its OnSetActive must
  // run to set the buttons and report the step.
  ShowPage(kStartStep);
}

int CKDV20DolvimarSheet::CurrentStep() const { return pages_->currentIndex(); }

void CKDV20DolvimarSheet::ShowPage(int index) {
  pages_->setCurrentIndex(index);
  const bool first = !displayed_[static_cast<std::size_t>(index)];
  // Marked before the page is called, so a nested ShowPage for the same index would not run
  // FirstDisplay twice. The flags are not reset when the wizard is shown again.
  displayed_[static_cast<std::size_t>(index)] = true;
  switch (index) {
    case 0: pageStart_->OnSetActive(); break;
    case 1: page2_->OnSetActive(); break;
    case 2:
      // FirstDisplay comes before OnSetActive, so the page is set up once before it is made
      // active.
      if (first) page3_->FirstDisplay();
      page3_->OnSetActive();
      break;
    case 3:
      if (first) page4_->FirstDisplay();
      page4_->OnSetActive();
      break;
    default: page5_->OnSetActive(); break;
  }
}

void CKDV20DolvimarSheet::OnButton(int id) {
  switch (id) {
    case kReset: platform::ShowMessage("Reset Deactivated..."); return;
    case kCancelButton:
    case kFinishButton: OnCloseWizard(); return;
    // Going back asks no page for leave; the OnKillActive checks guard only the way forward.
    case kBackButton:
      if (CurrentStep() > kStartStep) ShowPage(CurrentStep() - 1);
      return;
    default: break;
  }
  // What remains is Next. The first two pages can refuse to be left, and on a refusal the step
  // stays the same.
  const int step = CurrentStep();
  if (step == kStartStep && !pageStart_->OnKillActive()) return;
  if (step == 1 && !page2_->OnKillActive()) return;
  // From index 3 this leads to 4, the send page; there Next goes no further.
  if (step < kSendStep) ShowPage(step + 1);
}

// As the property sheet does it: Finish takes the place of Next.
void CKDV20DolvimarSheet::SetWizardButtons(int offers) {
  // Example: kBack | kFinish is 5, so Back is enabled, Next is hidden and Finish is shown enabled.
  // With kDisabledFinish alone, which is 8, Finish is shown greyed. With 0, Next stays visible but
  // greyed.
  const bool finish = (offers & (kFinish | kDisabledFinish)) != 0;
  back_->setEnabled((offers & kBack) != 0);
  next_->setVisible(!finish);
  next_->setEnabled((offers & kNext) != 0);
  finish_->setVisible(finish);
  finish_->setEnabled((offers & kFinish) != 0);
}

void CKDV20DolvimarSheet::EnableWizard(bool on) {
  // The buttons carry no memory of what was offered before, so switching on works it out again
  // from the current step. The start and identification pages decide for themselves, since their
  // offers depend on their own state.
  if (!on) {
    SetWizardButtons(0);
  } else if (CurrentStep() == kStartStep) {
    pageStart_->UpdateWizardButtons();
  } else if (CurrentStep() == kIdentificationStep) {
    page3_->UpdateIdentificationState();
  } else if (CurrentStep() == kSendStep) {
    SetWizardButtons(kBack | kFinish);
  } else {
    SetWizardButtons(kBack | kNext);
  }
  // In Qt a widget disabled by its own call stays disabled when its parent is enabled, so pages
  // switched off here must be switched on here as well.
  for (int i = 0; i < pages_->count(); ++i) pages_->widget(i)->setEnabled(on);
  // Disabling the whole dialog also blocks Cancel and the other buttons until it is enabled again.
  setEnabled(on);
}

void CKDV20DolvimarSheet::ShowResetButton(bool show) { reset_->setVisible(show); }

void CKDV20DolvimarSheet::OnStepChanged(int step) {
  // After DestroyWindow the sheet lives on until Qt deletes it, so a page may still call in with
  // no operation behind it.
  if (operation_) operation_->OnStepChanged(step);
}

void CKDV20DolvimarSheet::StartIdentification(bool fixedTorque, int torque1Percent, bool secondTorque,
                                              int torque2Percent, bool useCurrentFilter, bool initialise) {
  if (operation_) {
    operation_->StartIdentification(fixedTorque, torque1Percent, secondTorque, torque2Percent, useCurrentFilter,
                                    initialise);
  }
}

void CKDV20DolvimarSheet::SendParameters(bool sendPPAR, bool sendVPAR, bool save) {
  // Comes before GetParams and the other getters below, so that the operation is handed what this
  // call has brought up to date.
  design_->ReadParams();
  if (!operation_) return;
  operation_->SendParameters(design_->GetParams(), design_->GetVfactorRatio(), design_->GetChosenSampleFactor(),
                             GetLongestSampleTime(), sendPPAR, sendVPAR, save);
}

// Closing

void CKDV20DolvimarSheet::OnCloseWizard() {
  // Saved before the abort, because the values are read from the pages and the abort may lead to
  // DestroyWindow.
  SaveSettings();
  if (operation_) operation_->Abort();
}

// QDialog calls this for the Escape key. The base version would hide the dialog and leave the
// operation running.
void CKDV20DolvimarSheet::reject() { OnCloseWizard(); }

// The operation takes the window down, so the close box only asks it to.
void CKDV20DolvimarSheet::closeEvent(QCloseEvent* event) {
  // Refused in all cases, even after DestroyWindow; then operation_ is null and the settings are
  // not saved a second time.
  event->ignore();
  if (operation_) OnCloseWizard();
}

void CKDV20DolvimarSheet::DestroyWindow() {
  // Cleared first, so nothing that follows, the destructor included, calls back into the operation
  // that is ending.
  operation_ = nullptr;
  hide();
  // Perhaps called from inside one of the sheet's own handlers.
  deleteLater();
}

// Settings

void CKDV20DolvimarSheet::LoadSettings() {
  std::unique_ptr<QSettings> store = CRegistry::Store();
  store->beginGroup(QStringLiteral("RCPSHEET"));
  // A value the wizard could not have left takes its default.
  auto number = [&](const char* name, int fallback, int low = INT_MIN, int high = INT_MAX) {
    return CRegistry::ReadInt(*store, QString::fromLatin1(name), fallback, low, high);
  };
  // A stored number other than 0 or 1 counts as out of range: 7 with a fallback of 1 reads as
  // ticked.
  auto tick = [&](const char* name, int fallback) { return number(name, fallback, 0, 1) == 1; };
  auto text = [&](const char* name) { return PathBytes(store->value(QString::fromLatin1(name)).toString()); };
  // The order matters: SetProjectPath may take a recipe from the project file, and SetRecipePath
  // then replaces it with the saved one. SetRecipePath reads the project path back from the field,
  // which the first call has just filled.
  pageStart_->SetProjectPath(text("RECIPEPROJECTPATH"));
  pageStart_->SetRecipePath(text("RECIPEPATH"));
  page2_->SetSystemOrder(number("SYSORDER", 3));
  page2_->SetUserAccess(number("USERACCESS", 0));
  page2_->SetMaxVelocity(number("VMAX", 4500));
  page3_->SetUseCurrentFilter(tick("USECURRENTFILTER", 1));
  page3_->SetTorque1(number("TORQUEVAL", 100));
  page3_->SetTorque2(number("TORQUE2VAL", 50));
  page3_->SetTorque1Check(tick("TORQUECHECK", 0));
  page3_->SetTorque2Check(tick("TORQUE2CHECK", 0));
  page3_->SetLongestSampleTime(number("LONGESTSAMPLETIME", 1));
  // The range keeps the number within 16 bits, so the cast loses nothing.
  page4_->SetFactorMask(static_cast<std::uint16_t>(number("REDGREENREGISTER", 0, 0, 0xFFFF)));
  page4_->SetUsePrefilter(tick("USEPREFILTER", 1));
  page4_->SetPrefilterValue(number("PREFILTERVAL", 75));
  page4_->SetSampleFactorIndex(number("SAMPLEFACTOR", 9, 0, 9));
  // Read after SYSORDER, so this key decides if the two differ; SaveSettings writes the same order
  // to both.
  page2_->SetSystemOrder(number("SYSORDERRADIO", 3));
  page4_->SetEnableRecipe(tick("ENABLERECIPE", 1));
  send2PPAR_ = number("SEND2PPAR", 1);
  send2VPAR_ = number("SEND2VPAR", 1);
}

void CKDV20DolvimarSheet::SaveSettings() {
  // A project path typed but not yet confirmed with Next is in the field alone; this brings it
  // into the member saved below.
  pageStart_->TakeFields();
  std::unique_ptr<QSettings> store = CRegistry::Store();
  store->beginGroup(QStringLiteral("RCPSHEET"));
  auto put = [&](const char* name, int value) { store->setValue(QString::fromLatin1(name), value); };
  store->setValue(QStringLiteral("RECIPEPROJECTPATH"), PathText(pageStart_->GetProjectPath()));
  store->setValue(QStringLiteral("RECIPEPATH"), PathText(pageStart_->GetRecipePath()));
  const int order = page2_->GetSystemOrder();
  put("SYSORDER", order);
  put("USERACCESS", page2_->GetUserAccess());
  put("VMAX", page2_->GetMaxVelocity());
  put("USECURRENTFILTER", page3_->GetUseCurrentFilter() ? 1 : 0);
  // Just the low byte is stored, so values from 0 to 255 come back unchanged.
  put("TORQUEVAL", page3_->GetTorque1() & 0xFF);
  put("TORQUE2VAL", page3_->GetTorque2() & 0xFF);
  put("TORQUECHECK", page3_->GetTorque1Check() ? 1 : 0);
  put("TORQUE2CHECK", page3_->GetTorque2Check() ? 1 : 0);
  put("LONGESTSAMPLETIME", page3_->GetLongestSampleTime());
  put("REDGREENREGISTER", page4_->GetFactorMask());
  put("USEPREFILTER", page4_->GetUsePrefilter() ? 1 : 0);
  put("PREFILTERVAL", page4_->GetPrefilterValue());
  put("SAMPLEFACTOR", page4_->GetSampleFactorIndex());
  put("SYSORDERRADIO", order);
  put("ENABLERECIPE", page4_->GetEnableRecipe() ? 1 : 0);
  put("SEND2PPAR", send2PPAR_);
  put("SEND2VPAR", send2VPAR_);
  store->endGroup();
  // Comes after the last value is put and the group is closed, while the store still exists.
  CRegistry::Sync(*store);
}

// The operation's values

void CKDV20DolvimarSheet::ShowTestList() { page3_->ShowTaskList(); }
// The task list belongs to page 3; the operation reaches it through these calls and names a row by
// its number.
void CKDV20DolvimarSheet::AddTestRow(const std::string& name, const std::string& status) {
  page3_->AddTask(name, status);
}
void CKDV20DolvimarSheet::SetTestStatus(int row, const std::string& status, bool last) {
  page3_->SetTaskStatus(row, status, last);
}
// From here to the longest sample time, page 2 or page 3 is the one place a value is kept, so a
// getter returns what the user may have changed since the operation set it.
void CKDV20DolvimarSheet::SetPeakCurrent(float amperes) { page2_->SetPeakCurrent(amperes); }
float CKDV20DolvimarSheet::GetPeakCurrent() const { return page2_->GetPeakCurrent(); }
void CKDV20DolvimarSheet::SetPR(int pr) { page2_->SetPulsesPerRev(pr); }
int CKDV20DolvimarSheet::GetPR() const { return page2_->GetPulsesPerRev(); }
void CKDV20DolvimarSheet::SetPOL(int pol) { page2_->SetPoles(pol); }
int CKDV20DolvimarSheet::GetPOL() const { return page2_->GetPoles(); }
void CKDV20DolvimarSheet::SetIntDiv(int intDiv) { page2_->SetIntDiv(intDiv); }
int CKDV20DolvimarSheet::GetIntDiv() const { return page2_->GetIntDiv(); }
void CKDV20DolvimarSheet::SetTDIR(std::uint8_t direction) { page2_->SetDirection(direction); }
std::uint8_t CKDV20DolvimarSheet::GetTDIR() const { return static_cast<std::uint8_t>(page2_->GetDirection()); }
void CKDV20DolvimarSheet::SetBandwidthIndex(int index) { page2_->SetBandwidthIndex(index); }
int CKDV20DolvimarSheet::GetBandwidthIndex() const { return page2_->GetBandwidthIndex(); }
int CKDV20DolvimarSheet::GetBandwidthHz() const { return page2_->GetBandwidthHz(); }
float CKDV20DolvimarSheet::GetLongestSampleTime() const {
  return static_cast<float>(page3_->GetLongestSampleTime());
}

void CKDV20DolvimarSheet::StoreMeasurement1(std::span<const float> record) { design_->StoreMeasurement1(record); }
void CKDV20DolvimarSheet::StoreMeasurement2(std::span<const float> record) { design_->StoreMeasurement2(record); }
void CKDV20DolvimarSheet::SaveMeasurement() { design_->SaveMeasurement(); }
void CKDV20DolvimarSheet::BuildMeasurementImage(float sampleFactor) { design_->BuildMeasurementImage(sampleFactor); }

// Measured values go to the design for calculation and to page 3 for display. The page takes whole
// milliseconds and the cast drops the fraction: 2.5 is kept in the design and becomes 2 on the
// page.
void CKDV20DolvimarSheet::SetMeasuredSampleTime(float ms) {
  design_->SetMeasuredSampleTime(ms);
  page3_->SetMeasuredSampleTime(static_cast<int>(ms));
}
void CKDV20DolvimarSheet::SetMeasuredIntDiv(int intDiv) {
  design_->SetMeasuredIntDiv(intDiv);
  page3_->SetMeasuredIntDiv(intDiv);
}
void CKDV20DolvimarSheet::SetMeasuredPeakCurrent(float amperes) {
  design_->SetMeasuredPeakCurrent(amperes);
  page3_->SetMeasuredPeakCurrent(amperes);
}
// The design must get the index first, because the page is given the frequency in Hz that the
// design derives from it.
void CKDV20DolvimarSheet::SetMeasuredBandwidth(int index) {
  design_->SetMeasuredBandwidth(index);
  page3_->SetMeasuredBandwidth(design_->GetMeasuredBandwidthHz());
}

// The message comes last, when the comparison, the buttons and the sweep over the sample factors
// are already up to date.
void CKDV20DolvimarSheet::OnIdentificationDone() {
  page3_->RefreshComparison();
  page3_->UpdateIdentificationState();
  design_->SweepSampleFactors();
  platform::ShowMessage("System Succesfully Identified\r\nNotice that the Actual Position 'AP' has changed");
}

// The project

std::string CKDV20DolvimarSheet::GetProjectFile() const { return pageStart_->GetProjectPath(); }
// Built on the start page's member, not its field: a path still being typed counts only after
// TakeFields.
std::string CKDV20DolvimarSheet::GetProjectFolder() const { return dolvimar::FolderOf(GetProjectFile()); }
std::string CKDV20DolvimarSheet::GetProjectFileName() const { return dolvimar::NameOf(GetProjectFile()); }
std::string CKDV20DolvimarSheet::GetRecipePath() const { return pageStart_->GetRecipePath(); }

// The reader object outlives the check because it also holds the reason shown in the message.
bool CKDV20DolvimarSheet::CheckProjectFile(const std::string& path) const {
  platform::RegularFileReader file;
  if (file.Check(path) == platform::RegularFileReader::Result::kRead) return true;
  TellAboutFile("Failed to open Projectfile!\r\n\"" + path + "\"\r\n" + file.Reason());
  return false;
}

// The pages' values for the design

int CKDV20DolvimarSheet::SystemOrder() const { return page2_->GetSystemOrder(); }
void CKDV20DolvimarSheet::SetSystemOrder(int order) { page2_->SetSystemOrder(order); }
int CKDV20DolvimarSheet::UserAccess() const { return page2_->GetUserAccess(); }
void CKDV20DolvimarSheet::SetUserAccess(int level) { page2_->SetUserAccess(level); }
int CKDV20DolvimarSheet::MaxVelocity() const { return page2_->GetMaxVelocity(); }
int CKDV20DolvimarSheet::SampleFactorIndex() const { return page4_->GetSampleFactorIndex(); }
void CKDV20DolvimarSheet::SetSampleFactorIndex(int index) { page4_->SetSampleFactorIndex(index); }
bool CKDV20DolvimarSheet::UsePrefilter() const { return page4_->GetUsePrefilter(); }
int CKDV20DolvimarSheet::PrefilterValue() const { return page4_->GetPrefilterValue(); }
void CKDV20DolvimarSheet::SetInfoText(const std::string& text) { page4_->SetInfoText(text); }
void CKDV20DolvimarSheet::SetZerosText(const std::string& text) { page4_->SetZerosText(text); }
void CKDV20DolvimarSheet::SetPolesText(const std::string& text) { page4_->SetPolesText(text); }
void CKDV20DolvimarSheet::SetFactorMask(std::uint16_t mask) { page4_->SetFactorMask(mask); }

// The line is dropped if there is no main frame or it has no bus.
void CKDV20DolvimarSheet::Log(const std::string& line) {
  CMainFrame* frame = CMainFrame::Instance();
  if (frame && frame->Bus()) frame->Bus()->Log(line);
}
