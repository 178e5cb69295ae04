/*
 * Shows and checks the motor, encoder and controller settings on the wizard's second page. Values
 * go in and out through setters and getters that mostly work straight on the widgets, while the
 * PWM divisor and the direction are also kept in members to spot a change. Changing the divisor
 * swaps the bandwidth list. On entry the page sets the sheet's buttons and has the measurement
 * loaded; on leaving it refuses until its editable fields hold numbers.
 */
#include "tuning/windows/CKDV20DolvimarPage2.h"

#include <cstdlib>
#include <string>
#include <utility>

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>

#include "app/COnlineEdit.h"
#include "app/FileNames.h"
#include "parameters/ParameterText.h"
#include "platform/IQuestions.h"
#include "tuning/windows/CKDV20DolvimarSheet.h"
#include "tuning/windows/DolvimarLook.h"

namespace {

// The divisor that stands for 5 kHz: 20 kHz divided by 4.
constexpr int kSlowPwmIntDiv = 4;

// Three-digit items carry two blanks so that the list's text order is numeric.
const char* const kFastBandwidths[] = {"  400", "  650", "1000", "1200", "1600"};
// Each entry is a quarter of the fast one at the same position, rounded: 400 gives 100, 650 gives
// 163, 1600 gives 400. Both lists need the same length, as SetIntDiv keeps the position and its
// choice between the arrays compiles only for equal array types.
const char* const kSlowBandwidths[] = {"  100", "  163", "  250", "  300", "  400"};

// Installing the layout also moves the widgets in it from the page to the box, which then owns
// them.
QGroupBox* Group(QWidget* parent, const char* title, QLayout* layout) {
  auto* box = new QGroupBox(Latin1Text(title), parent);
  box->setLayout(layout);
  return box;
}

// A number field holds a number once it has a digit that reads in range; an
// empty one, or a lone sign or point, would go on as 0.
bool HoldsNumber(COnlineEdit& field) {
  const std::string text = Latin1Bytes(field.text());
  const bool digit = text.find_first_of("0123456789") != std::string::npos;
  return digit && parametertext::FiniteNumber(text) && parametertext::IntNumber(text);
}

}  // namespace

CKDV20DolvimarPage2::CKDV20DolvimarPage2(CKDV20DolvimarSheet& sheet)
    : sheet_(sheet),
      poles_(AddEdit(kPoles)),
      maxVelocity_(AddEdit(kMaxVelocity)),
      userAccess_(AddEdit(kUserAccess)),
      systemOrder_(AddEdit(kSystemOrder)),
      pulses_(AddEdit(kPulses)),
      peakCurrent_(AddEdit(kPeakCurrent)),
      bandwidth_(dolvimar::Named(new QComboBox(this), kBandwidth)),
      pwm20_(AddRadio(kPwm20, "20")),
      pwm5_(AddRadio(kPwm5, "5")),
      negative_(AddRadio(kNegative, "Negative")),
      positive_(AddRadio(kPositive, "Positive")),
      biDir_(AddRadio(kBiDir, "Bi-Dir")) {
  setWindowTitle(QStringLiteral("Varnelo Tuning - Step 2"));
  // Filled through SetSystemOrder and only shown, which is why OnKillActive does not check it.
  systemOrder_->setReadOnly(true);
  // A group for each set keeps the PWM choice and the direction choice exclusive on their own,
  // whichever parent the buttons have.
  auto* pwmGroup = new QButtonGroup(this);
  pwmGroup->addButton(pwm20_);
  pwmGroup->addButton(pwm5_);
  auto* directionGroup = new QButtonGroup(this);
  for (QRadioButton* b : {negative_, positive_, biDir_}) directionGroup->addButton(b);

  auto* motor = new QFormLayout;
  motor->addRow(QStringLiteral("Poles"), poles_);
  motor->addRow(QStringLiteral("Peak current"), peakCurrent_);
  auto* encoder = new QFormLayout;
  encoder->addRow(QStringLiteral("Puls. per rev."), pulses_);
  auto* pwm = new QHBoxLayout;
  pwm->addWidget(pwm20_);
  pwm->addWidget(pwm5_);
  auto* controller = new QFormLayout;
  controller->addRow(QStringLiteral("PWM Freq. (KHz)"), pwm);
  controller->addRow(QStringLiteral("Max. velocity"), maxVelocity_);
  controller->addRow(QStringLiteral("UserAcces"), userAccess_);
  controller->addRow(QStringLiteral("SysOrder"), systemOrder_);
  auto* band = new QVBoxLayout;
  band->addWidget(bandwidth_);
  auto* direction = new QHBoxLayout;
  for (QRadioButton* b : {negative_, positive_, biDir_}) direction->addWidget(b);

  auto* grid = new QGridLayout(this);
  grid->addWidget(
      dolvimar::MakeHeading(this, QStringLiteral("Set these parameters to appropriate values and press 'Next'")), 0,
      0, 1, 2);
  grid->addWidget(Group(this, "Motor", motor), 1, 0);
  grid->addWidget(Group(this, "Encoder", encoder), 2, 0);
  grid->addWidget(Group(this, "Bandwidth", band), 3, 0);
  grid->addWidget(Group(this, "KDV2x Controller", controller), 1, 1, 2, 1);
  grid->addWidget(Group(this, "Tuning Direction", direction), 3, 1);
  grid->setRowStretch(4, 1);

  // The clicked signal comes from the user's action and not from setChecked, so the setters can
  // check a button without being called back.
  connect(pwm20_, &QRadioButton::clicked, this, [this] { SetIntDiv(1); });
  connect(pwm5_, &QRadioButton::clicked, this, [this] { SetIntDiv(kSlowPwmIntDiv); });
  connect(negative_, &QRadioButton::clicked, this, [this] { SetDirection(0); });
  connect(positive_, &QRadioButton::clicked, this, [this] { SetDirection(1); });
  connect(biDir_, &QRadioButton::clicked, this, [this] { SetDirection(2); });
}

COnlineEdit* CKDV20DolvimarPage2::AddEdit(int id) { return dolvimar::Named(new COnlineEdit(this), id); }

QRadioButton* CKDV20DolvimarPage2::AddRadio(int id, const char* text) {
  return dolvimar::Named(new QRadioButton(Latin1Text(text), this), id);
}

void CKDV20DolvimarPage2::SetPoles(int poles) { poles_->SetInt(poles); }
int CKDV20DolvimarPage2::GetPoles() const { return poles_->GetInt(); }
void CKDV20DolvimarPage2::SetPulsesPerRev(int pulses) { pulses_->SetInt(pulses); }
int CKDV20DolvimarPage2::GetPulsesPerRev() const { return pulses_->GetInt(); }
void CKDV20DolvimarPage2::SetPeakCurrent(float amperes) {
  // Rounds to two decimals, and the getter reads the field: 3.14159 is shown, and read back, as
  // 3.14.
  peakCurrent_->SetText(QString::asprintf("%.2f", static_cast<double>(amperes)).toStdString());
}
float CKDV20DolvimarPage2::GetPeakCurrent() const { return peakCurrent_->GetFloat(); }

// Switches the PWM buttons and refills the bandwidth list. With "1000" selected at position 2,
// changing from 1 to 4 selects "  250". A value other than 4 gets the fast list and the 20 kHz
// button. The member starts at 0, so the first call with 1 or 4 does fill the list.
void CKDV20DolvimarPage2::SetIntDiv(int intDiv) {
  if (intDiv == intDiv_) return;
  // Has to be read before clear, which drops the selection. On the first fill it is -1, and
  // restoring that leaves nothing selected until SetBandwidthIndex is called.
  const int selected = bandwidth_->currentIndex();
  bandwidth_->clear();
  for (const char* item : intDiv == kSlowPwmIntDiv ? kSlowBandwidths : kFastBandwidths) {
    bandwidth_->addItem(Latin1Text(item));
  }
  (intDiv == kSlowPwmIntDiv ? pwm5_ : pwm20_)->setChecked(true);
  bandwidth_->setCurrentIndex(selected);
  intDiv_ = intDiv;
}

void CKDV20DolvimarPage2::SetBandwidthIndex(int index) { bandwidth_->setCurrentIndex(index); }
int CKDV20DolvimarPage2::GetBandwidthIndex() const { return bandwidth_->currentIndex(); }
int CKDV20DolvimarPage2::GetBandwidthHz() const {
  // The conversion skips the leading blanks, so "  650" gives 650. With nothing selected the text
  // is empty and the result is 0.
  return std::atoi(Latin1Bytes(bandwidth_->currentText()).c_str());
}

void CKDV20DolvimarPage2::SetDirection(int direction) {
  // The member starts at -1, so the first call with 0, 1 or 2 gets past this test and checks a
  // button.
  if (direction == direction_) return;
  (direction == 0 ? negative_ : direction == 1 ? positive_ : biDir_)->setChecked(true);
  direction_ = direction;
}

void CKDV20DolvimarPage2::SetSystemOrder(int order) { systemOrder_->SetInt(order); }
int CKDV20DolvimarPage2::GetSystemOrder() const { return systemOrder_->GetInt(); }
void CKDV20DolvimarPage2::SetUserAccess(int level) { userAccess_->SetInt(level); }
int CKDV20DolvimarPage2::GetUserAccess() const { return userAccess_->GetInt(); }
void CKDV20DolvimarPage2::SetMaxVelocity(int velocity) { maxVelocity_->SetInt(velocity); }

// Although const, this may change what the user sees: a 0 in the field is replaced by 1, so that
// callers never get 0 from a field that read 0.
int CKDV20DolvimarPage2::GetMaxVelocity() const {
  if (maxVelocity_->GetInt() == 0) maxVelocity_->SetInt(1);
  return maxVelocity_->GetInt();
}

void CKDV20DolvimarPage2::OnSetActive() {
  sheet_.SetWizardButtons(CKDV20DolvimarSheet::kBack | CKDV20DolvimarSheet::kNext);
  sheet_.ShowResetButton(false);
  // Loaded on every entry to the page, before the sheet is told of the step.
  sheet_.Design().LoadMeasurement();
  sheet_.OnStepChanged(2);
}

// Checks the fields in the order of the table and stops at the first bad one, so the user gets one
// message at a time, with the field focused and its text selected for retyping. The result tells
// the caller whether the page may be left.
bool CKDV20DolvimarPage2::OnKillActive() {
  const std::pair<COnlineEdit*, const char*> fields[] = {{poles_, "Poles"},
                                                         {peakCurrent_, "Peak current"},
                                                         {pulses_, "Puls. per rev."},
                                                         {maxVelocity_, "Max. velocity"},
                                                         {userAccess_, "UserAcces"}};
  for (const auto& [field, name] : fields) {
    if (HoldsNumber(*field)) continue;
    const std::string named = name;
    // A name that ends in its own abbreviation point takes no second one.
    platform::ShowMessage("Please enter a number for " + named + (named.ends_with('.') ? "" : "."));
    field->setFocus();
    field->selectAll();
    return false;
  }
  // Called for its effect on the field, not its result: a velocity of 0 is turned into 1 before
  // the page is left.
  GetMaxVelocity();
  return true;
}
