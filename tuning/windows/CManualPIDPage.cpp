/*
 * Tunes the PID gains and the sample time by hand and offers buttons for mode, run and reset.
 * FillControls copies the parameter set into gains_ and shows it, while a user's slider move goes
 * the other way through Moved into the set. Online a change is sent to the controller at once;
 * offline it is reported through ChangedOffline. One element of the CB parameter holds the state
 * of the filter box, which decides whether the sliders and buttons are usable.
 */
#include "tuning/windows/CManualPIDPage.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "app/CSingleLineEdit.h"
#include "link/CControllerBus.h"
#include "parameters/CParameter.h"
#include "parameters/CParameters.h"
#include "platform/IQuestions.h"

namespace {

enum ButtonId { kRunGo = 1208, kPassive = 1209, kPosition = 1210, kVelocity = 1211, kReset = 1212 };

QString Id(int id) { return QStringLiteral("id%1").arg(id); }

// A slider position is a tenth of the value, cut toward zero.
// Held inside the int range first: the slider clamps to its own range anyway.
int Position(float value) {
  constexpr double kHeld = 1e9;
  return static_cast<int>(std::clamp(static_cast<double>(value) * 10, -kHeld, kHeld));
}

// A gain is a float: a value it cannot hold leaves the gain as it was.
void TakeGain(float& gain, double value) {
  // NaN fails this comparison too, so it never reaches a gain or the int cast in Position.
  if (std::abs(value) <= std::numeric_limits<float>::max()) gain = static_cast<float>(value);
}

}  // namespace

CManualPIDPage::CManualPIDPage(QWidget* parent)
    : CKDV20PageBase(kSlot, kCommandPage, "PID Tuning", 0, parent),
      gains_{{{"KP", 1192, 1193, 0, 1000, 58.74f},
              {"KD", 1195, 1194, 0, 1000, 0.0f},
              {"KI", 1198, 1197, 0, 1000, 0.0f},
              {"KF", 1201, 1200, 0, 1000, 0.0f},
              {"STIME", 1204, 1203, 2, 300, 2.0f}}} {
  // The box is current when the page is in.
  ReadElementFirst("CB", kPidElement);
  Build();
}

void CManualPIDPage::Build() {
  auto* layout = new QGridLayout(this);
  layout->addWidget(BuildButtons(), 0, 0);
  layout->addWidget(BuildGains(), 0, 1);
  layout->addWidget(new QLabel("Use arrow keys to fine tune, and page up/down for coarse tuning", this), 1, 0, 1, 2);
  layout->setRowStretch(2, 1);
  layout->setColumnStretch(1, 1);
  ShowValues();
  // Everything starts disabled until EnableControls is called on the active page.
  pidBox_->setEnabled(false);
  for (Gain& gain : gains_) gain.control->setEnabled(false);
  for (QPushButton* button : buttons_) button->setEnabled(false);
}

QWidget* CManualPIDPage::BuildButtons() {
  auto* box = new QWidget(this);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  // Makes a push button that passes its own id to Command and stores it in buttons_ at the given
  // place. The places 0 to 4 must each be used once, since the array is walked without null
  // checks.
  const auto button = [this](int id, const char* text, std::size_t at, QWidget* parent) {
    auto* push = new QPushButton(text, parent);
    push->setObjectName(Id(id));
    connect(push, &QPushButton::clicked, this, [this, id] { Command(id); });
    buttons_[at] = push;
    return push;
  };
  auto* mode = new QGroupBox("Mode", box);
  auto* modes = new QVBoxLayout(mode);
  modes->addWidget(button(kPassive, "Passiv Mode", 0, mode));
  modes->addWidget(button(kPosition, "Position Mode", 1, mode));
  modes->addWidget(button(kVelocity, "Velocity Mode", 2, mode));
  pidBox_ = new QCheckBox("PID Filter Enabled", mode);
  pidBox_->setObjectName(Id(kPidBox));
  // Uses clicked because setChecked does not raise it, so ShowBox can update the box without
  // sending anything.
  connect(pidBox_, &QCheckBox::clicked, this, &CManualPIDPage::BoxClicked);
  modes->addWidget(pidBox_);
  column->addWidget(mode);
  auto* program = new QGroupBox("Program", box);
  (new QVBoxLayout(program))->addWidget(button(kRunGo, "Run/Go", 3, program));
  column->addWidget(program);
  auto* reset = new QGroupBox("Reset", box);
  (new QVBoxLayout(reset))->addWidget(button(kReset, "Reset", 4, reset));
  column->addWidget(reset);
  column->addStretch();
  return box;
}

QWidget* CManualPIDPage::BuildGains() {
  auto* box = new QWidget(this);
  auto* grid = new QGridLayout(box);
  int row = 0;
  for (Gain& gain : gains_) {
    const bool sampleTime = gain.slider == 1204;
    grid->addWidget(new QLabel(sampleTime ? "Sample time" : gain.name, box), row, 0);
    gain.control = new QSlider(Qt::Horizontal, box);
    gain.control->setObjectName(Id(gain.slider));
    gain.control->setRange(gain.minimum, gain.maximum);
    // Steps are in tenths: a page step moves a gain by 10 and the sample time by 1.
    gain.control->setPageStep(sampleTime ? 10 : 100);
    gain.control->setTickPosition(QSlider::TicksBelow);
    gain.control->setTickInterval(sampleTime ? 10 : 100);
    gain.control->setMinimumWidth(260);
    // The signal comes from user actions, not from setValue, so ShowValues does not write back
    // into the set. Capturing the gain by reference is sound because gains_ is a member array
    // whose elements do not move.
    connect(gain.control, &QAbstractSlider::actionTriggered, this, [this, &gain] { Moved(gain); });
    grid->addWidget(gain.control, row, 1);
    gain.shown = new CSingleLineEdit(box);
    gain.shown->setObjectName(Id(gain.edit));
    gain.shown->setReadOnly(true);
    gain.shown->setMaximumWidth(70);
    grid->addWidget(gain.shown, row, 2);
    ++row;
  }
  return box;
}

void CManualPIDPage::ShowValues() {
  for (Gain& gain : gains_) {
    // The slider stops at its range but the text shows the real value: a KP of 250 puts the slider
    // at 1000, its end, and displays 250.
    gain.control->setValue(Position(gain.value));
    gain.shown->setText(QString::number(static_cast<double>(gain.value), 'g', 6));
  }
}

void CManualPIDPage::ShowBox() {
  const CParameter* cb = Set() ? Set()->Find("CB") : nullptr;
  // Without a set or a CB parameter the box is shown unchecked.
  pidBox_->setChecked(cb && cb->GetIntAt(kPidElement) != 0);
}

// Takes the values of this page's parameters from the set, matching names exactly. An unknown name
// ends the walk: gains read so far are shown, the others keep their old values, and fillStopped_
// makes the next enabling call do nothing.
void CManualPIDPage::FillControls() {
  CParameters* set = Set();
  if (!set) return;
  ShowBox();
  for (CParameter* p = set->GetFirst(); p; p = set->GetNext(p)) {
    if (!set->IsOnPage(p, kCommandPage)) continue;
    Gain* gain = nullptr;
    for (Gain& g : gains_)
      if (p->GetName() == g.name) gain = &g;
    if (!gain) {
      // The command list put a parameter on this page that the page does not know.
      platform::ShowMessage(p->GetName());
      ShowValues();
      fillStopped_ = true;
      return;
    }
    TakeGain(gain->value, p->GetDouble());
  }
  ShowValues();
}

// The sliders and buttons serve only while the PID filter is on.
void CManualPIDPage::EnableControls(bool enable) {
  if (!IsActive()) return;
  if (enable && fillStopped_) {
    // The mark is used up by one call, so a later call enables the controls normally.
    fillStopped_ = false;
    return;
  }
  pidBox_->setEnabled(enable);
  // Reads the box itself, so callers must bring it up to date first. The sliders also work
  // offline, whereas the buttons need a connection.
  const bool usable = enable && pidBox_->isChecked();
  for (Gain& gain : gains_) gain.control->setEnabled(usable);
  for (QPushButton* button : buttons_) button->setEnabled(usable && IsOnline());
}

void CManualPIDPage::OnParameter(CParameter* parameter) {
  if (!parameter || QString::fromStdString(parameter->GetName()).compare("CB", Qt::CaseInsensitive) != 0) return;
  ShowBox();
  EnableControls(IsActive());
}

void CManualPIDPage::Moved(Gain& gain) {
  // While this signal is handled the slider's value() is still the old one; sliderPosition()
  // already holds the new place. Position 587 gives 58.7.
  gain.value = static_cast<float>(gain.control->sliderPosition() / 10.0);
  gain.shown->setText(QString::number(static_cast<double>(gain.value), 'g', 6));
  CParameter* p = Set() ? Set()->Find(gain.name) : nullptr;
  // Without the parameter only the shown number changes and nothing is sent.
  if (!p) return;
  p->SetDouble(gain.value);
  if (IsOnline()) {
    // One command per move: the machine follows the slider.
    Set()->SendValue(p, nullptr);
    return;
  }
  ChangedOffline();
}

void CManualPIDPage::BoxClicked() {
  CParameter* cb = Set() ? Set()->Find("CB") : nullptr;
  if (!cb || !TakesInput()) {
    // The click has already toggled the box, so it is set back to what the parameter says.
    ShowBox();
    return;
  }
  const bool on = pidBox_->isChecked();
  // The sliders and buttons follow the new check mark at once, before anything is sent.
  EnableControls(IsActive());
  cb->SetIntAt(kPidElement, on ? 1 : 0);
  if (IsOnline()) {
    Set()->SendParameterAt(cb, kPidElement, this);
    return;
  }
  ChangedOffline();
}

// Nothing is awaited: a controller that does not answer is the bus's concern.
void CManualPIDPage::Command(int id) {
  CParameters* set = Set();
  CControllerBus* bus = set ? set->GetBus() : nullptr;
  if (!bus) return;
  const std::uint8_t address = set->GetAddress();
  switch (id) {
    case kRunGo: bus->Go(address, nullptr); return;
    case kPassive: bus->SetMode(address, 0, nullptr); return;
    // The position mode is asked from the bus for this address, while passive and velocity use the
    // fixed numbers 0 and 4.
    case kPosition: bus->SetMode(address, bus->GetPositionMode(address), nullptr); return;
    case kVelocity: bus->SetMode(address, 4, nullptr); return;
    case kReset: bus->Reset(address, nullptr); return;
    default: return;
  }
}
