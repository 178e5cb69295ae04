/*
 * Lets the user set up and run an automatic tune of a controller's filter, and recompute the
 * filter from samples kept of an earlier run. Parameters of the set reach the fields through
 * FillControls and OnParameter, and edits of the motor data and direction go back into the set.
 * Tune and Recalculate both end in Start, which allows one CMachineAutoTune at a time; that
 * operation is handed the page itself, whose ITunePage methods take status lines and samples.
 * dataValid_ and the values from VitalValues decide whether recalculation is offered. Build has to
 * run before LoadSettings, which writes into the widgets.
 */
#include "tuning/windows/CTuneProppage.h"

#include <cmath>

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

#include "app/COnlineEdit.h"
#include "app/CRegistry.h"
#include "app/RefusedNumber.h"
#include "app/FileNames.h"
#include "parameters/CParameter.h"
#include "parameters/CParameters.h"
#include "platform/IQuestions.h"
#include "tuning/AutoTuneValues.h"
#include "tuning/windows/CAdvancedTuneDlg.h"
#include "tuning/operations/CCurrentFilterStarter.h"
#include "tuning/operations/CMachineAutoTune.h"
#include "tuning/operations/ICurrentFilterWindows.h"

namespace {

// The numbers have a gap at 1074, which is the Tune button, so they can't be computed as first
// plus index. The position in the table is the button id in speedGroup_.
constexpr int kSpeedIds[] = {1069, 1070, 1071, 1072, 1073, 1075, 1076, 1077, 1078, 1079};
constexpr int kDirectionIds[] = {1124, 1125, 1144};

// Control 1074 gets the object name "id1074".
QString Id(int id) { return QStringLiteral("id%1").arg(id); }

std::string Text(const COnlineEdit* edit) { return Latin1Bytes(edit->text()); }
double Number(const COnlineEdit* edit) { return std::atof(Text(edit).c_str()); }
int Integer(const COnlineEdit* edit) { return std::atoi(Text(edit).c_str()); }

// A number the way a dialog reads an unsigned field: anything else is 0.
std::uint32_t Unsigned(const COnlineEdit* edit) {
  bool ok = false;
  const std::uint32_t value = edit->text().trimmed().toUInt(&ok);
  return ok ? value : 0;
}

// Rounds half up: 50 % of 1023 is 512.
int TestTorque(int percent) { return static_cast<int>(std::floor(percent * 1023 / 100.0 + 0.5)); }

COnlineEdit* Edit(int id, QWidget* parent) {
  auto* edit = new COnlineEdit(parent);
  edit->setObjectName(Id(id));
  edit->setMaximumWidth(90);
  return edit;
}

QPushButton* Button(int id, const char* text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(Id(id));
  return button;
}

}  // namespace

CTuneProppage::CTuneProppage(QWidget* parent)
    : CKDV20PageBase(kSlot, kCommandPage, "Auto Tuning", 0, parent), dialogs_(this) {
  if (ICurrentFilterWindows* windows = InstalledCurrentFilterWindows())
    currentFilterStarter_ = std::make_unique<CCurrentFilterStarter>(*windows);
  Build();
  LoadSettings();
  ShowStatus("Press the 'Tune' button to calculate filter coefficients.\r\n\r\n");
  // Each call pushes the last line up, so this empty one moves the hint to the upper of the two
  // lines shown.
  ShowStatus("");
  recalculate_->setEnabled(false);
}

// The run ends first because it was given pointers to this page, dialogs_ and the starter.
// SaveSettings can still read the fields here, since Qt deletes the child widgets only in the base
// class destructor, after this body.
CTuneProppage::~CTuneProppage() {
  EndTune();
  SaveSettings();
}

void CTuneProppage::Build() {
  auto* grid = new QGridLayout(this);
  grid->addWidget(BuildSpeed(), 0, 0, 2, 1);
  grid->addWidget(BuildValues(), 0, 1);
  grid->addWidget(BuildDirection(), 1, 1);
  grid->addWidget(BuildPrefilter(), 2, 0);
  grid->addWidget(BuildButtons(), 2, 1);
  status_ = new QPlainTextEdit(this);
  status_->setObjectName(Id(kStatus));
  status_->setReadOnly(true);
  status_->setMaximumHeight(status_->fontMetrics().lineSpacing() * 3);
  grid->addWidget(status_, 3, 0, 1, 2);
  grid->setRowStretch(4, 1);
}

QWidget* CTuneProppage::BuildSpeed() {
  auto* group = new QGroupBox("Make the filter", this);
  auto* column = new QVBoxLayout(group);
  speedGroup_ = new QButtonGroup(this);
  for (std::size_t i = 0; i < speeds_.size(); ++i) {
    const QString text = i == 0 ? "1 Slowest" : i == 9 ? "10 Fastest" : QString::number(i + 1);
    auto* radio = new QRadioButton(text, group);
    radio->setObjectName(Id(kSpeedIds[i]));
    // Ids run from 0 to 9 while the labels and the FILTER setting run from 1 to 10, hence the -1
    // when loading and the +1 when saving.
    speedGroup_->addButton(radio, static_cast<int>(i));
    speeds_[i] = radio;
    column->addWidget(radio);
  }
  return group;
}

QWidget* CTuneProppage::BuildValues() {
  auto* group = new QGroupBox("Are these values correct?", this);
  auto* grid = new QGridLayout(group);
  maxVelocity_ = Edit(kMaxVelocity, group);
  maxTorque_ = Edit(kMaxTorque, group);
  sampleTime_ = Edit(kSampleTime, group);
  peakCurrent_ = Edit(kPeakCurrent, group);
  const struct {
    const char* label;
    COnlineEdit* edit;
  } rows[] = {{"Max. velocity (RPM)", maxVelocity_},
              {"Max test torque (%)", maxTorque_},
              {"Sample time (msec)", sampleTime_},
              {"Peak current (ARMS)", peakCurrent_}};
  int r = 0;
  for (const auto& row : rows) {
    grid->addWidget(new QLabel(row.label, group), r, 0);
    grid->addWidget(row.edit, r++, 1);
  }
  // editingFinished comes on Enter and again when the field loses focus, so the handlers check the
  // modified flag to act once per edit.
  connect(maxVelocity_, &QLineEdit::editingFinished, this, &CTuneProppage::MaxVelocityEdited);
  connect(peakCurrent_, &QLineEdit::editingFinished, this, [this] { MotorValueEdited(peakCurrent_, "CP"); });
  connect(sampleTime_, &QLineEdit::editingFinished, this, [this] { MotorValueEdited(sampleTime_, "STIME"); });
  currentFilter_ = new QCheckBox("Optimize Current Filter", group);
  currentFilter_->setObjectName(Id(kCurrentFilter));
  grid->addWidget(currentFilter_, r, 0, 1, 2);
  return group;
}

QWidget* CTuneProppage::BuildDirection() {
  auto* group = new QGroupBox("Direction", this);
  auto* row = new QHBoxLayout(group);
  const char* texts[] = {"Negative", "Positive", "Bi-direc"};
  for (std::size_t i = 0; i < directions_.size(); ++i) {
    auto* radio = new QRadioButton(texts[i], group);
    // Qt won't let the checked button of an auto-exclusive group be unchecked. ShowDirection needs
    // that, because a direction outside 0 to 2 has to leave all three clear.
    radio->setAutoExclusive(false);
    radio->setObjectName(Id(kDirectionIds[i]));
    connect(radio, &QRadioButton::clicked, this, [this, i] { DirectionClicked(static_cast<int>(i)); });
    directions_[i] = radio;
    row->addWidget(radio);
  }
  ShowDirection();
  return group;
}

QWidget* CTuneProppage::BuildPrefilter() {
  auto* group = new QGroupBox("Prefilter", this);
  auto* grid = new QGridLayout(group);
  usePrefilter_ = new QCheckBox("Use Prefilter", group);
  usePrefilter_->setObjectName(Id(kUsePrefilter));
  connect(usePrefilter_, &QCheckBox::clicked, this, [this] {
    if (TakesInput()) slider_->setEnabled(usePrefilter_->isChecked());
  });
  grid->addWidget(usePrefilter_, 0, 0, 1, 4);
  slider_ = new QSlider(Qt::Horizontal, group);
  slider_->setObjectName(Id(kSlider));
  // The range is set before the connect: it lifts the value from 0 to 50, and SliderMoved would
  // then write to levelText_, which doesn't exist yet.
  slider_->setRange(50, 100);
  connect(slider_, &QSlider::valueChanged, this, &CTuneProppage::SliderMoved);
  levelText_ = new QLabel(group);
  levelText_->setObjectName(Id(kLevelText));
  grid->addWidget(new QLabel("50 %", group), 1, 0);
  grid->addWidget(slider_, 1, 1);
  grid->addWidget(new QLabel("100 %", group), 1, 2);
  auto* level = new QHBoxLayout;
  level->addWidget(levelText_);
  level->addWidget(new QLabel("%", group));
  level->addStretch();
  grid->addLayout(level, 2, 1);
  return group;
}

QWidget* CTuneProppage::BuildButtons() {
  auto* box = new QWidget(this);
  auto* column = new QVBoxLayout(box);
  recalculate_ = Button(kRecalculate, "&Recalculate filter", box);
  advanced_ = Button(kAdvanced, "&Advanced", box);
  tune_ = Button(kTune, "&Tune", box);
  connect(recalculate_, &QPushButton::clicked, this, &CTuneProppage::Recalculate);
  connect(advanced_, &QPushButton::clicked, this, &CTuneProppage::Advanced);
  connect(tune_, &QPushButton::clicked, this, &CTuneProppage::Tune);
  for (QPushButton* button : {recalculate_, advanced_, tune_}) column->addWidget(button);
  column->addStretch();
  return box;
}

void CTuneProppage::LoadSettings() {
  CRegistry tune;
  tune.Open("TUNE");
  speeds_[tune.GetDWORD("FILTER", 5, 1, 10) - 1]->setChecked(true);
  prefilterLevel_ = static_cast<int>(tune.GetDWORD("PREFILTER", 50, 50, 100));
  usePrefilter_->setChecked(tune.GetDWORD("USEPREFILTER", 0, 0, 1) == 1);
  maxVelocity_->setText(QString::number(tune.GetDWORD("MAXVELOCITY", 4500, 0, kMaxVelocityTop)));
  maxVelocityKept_ = maxVelocity_->text();
  maxTorque_->setText(QString::number(tune.GetDWORD("MAXTORQUE", 100, 1, 100)));
  currentFilter_->setChecked(tune.GetDWORD("CURRENTFILTER", 0, 0, 1) == 1);
  slider_->setValue(prefilterLevel_);
  // Called directly because setValue emits nothing when the value is unchanged: a stored 50 equals
  // the slider's starting value and the label would stay empty.
  SliderMoved(prefilterLevel_);
}

// Stores the page's own choices. Peak current, sample time and direction aren't among them, as
// they come from the parameter set. A velocity or torque that isn't a plain unsigned number is
// stored as 0.
void CTuneProppage::SaveSettings() const {
  CRegistry tune;
  tune.Create("TUNE");
  tune.SetValue("FILTER", static_cast<std::uint32_t>(speedGroup_->checkedId() + 1));
  tune.SetValue("PREFILTER", static_cast<std::uint32_t>(prefilterLevel_));
  tune.SetValue("USEPREFILTER", usePrefilter_->isChecked() ? 1u : 0u);
  tune.SetValue("CURRENTFILTER", currentFilter_->isChecked() ? 1u : 0u);
  tune.SetValue("MAXVELOCITY", Unsigned(maxVelocity_));
  tune.SetValue("MAXTORQUE", Unsigned(maxTorque_));
  tune.Flush();
}

void CTuneProppage::SliderMoved(int position) {
  prefilterLevel_ = position;
  levelText_->setText(QString::number(position));
}

void CTuneProppage::ShowEditText(COnlineEdit* edit, const std::string& text) {
  if (Latin1Text(text).compare(edit->text(), Qt::CaseInsensitive) == 0) return;
  edit->SetText(text);
  RecalcCheck();
}

void CTuneProppage::OnParameter(CParameter* parameter) {
  if (!parameter) return;
  const std::string& name = parameter->GetName();
  if (name == "CP") {
    ShowEditText(peakCurrent_, parameter->GetText());
  } else if (name == "STIME") {
    ShowEditText(sampleTime_, parameter->GetText());
  } else if (name == "TDIR") {
    direction_ = parameter->GetInt();
    ShowDirection();
  } else if (name == "VFACTOR") {
    vfactor_ = parameter->GetInt();
    RecalcCheck();
  } else if (name != "PPAR" && name != "VPAR") {
    // The command list put a parameter on this page that the page does not know.
    platform::ShowMessage(name);
  }
}

void CTuneProppage::FillControls() {
  CParameters* set = Set();
  if (!set) return;
  for (CParameter* p = set->GetFirst(); p; p = set->GetNext(p))
    if (set->IsOnPage(p, kCommandPage)) OnParameter(p);
}

void CTuneProppage::ShowDirection() {
  for (std::size_t i = 0; i < directions_.size(); ++i) directions_[i]->setChecked(static_cast<int>(i) == direction_);
}

// The direction goes to the controller with the tune, not before.
void CTuneProppage::DirectionClicked(int direction) {
  // The click has already toggled the radio button, so a refused click must be undone by redrawing
  // from direction_.
  if (!TakesInput()) {
    ShowDirection();
    return;
  }
  direction_ = direction;
  ShowDirection();
  if (CParameter* p = Set() ? Set()->Find("TDIR") : nullptr) p->SetInt(direction);
  ChangedOffline();
}

// The motor data go to the controller with the tune, not before.
void CTuneProppage::MotorValueEdited(COnlineEdit* edit, const char* name) {
  if (!edit->isModified()) return;
  // Cleared before anything else, so that the focus-loss signal after Enter doesn't handle the
  // same text, or report the same refusal, a second time.
  edit->setModified(false);
  if (!TakesInput()) return;
  CParameter* p = Set() ? Set()->Find(name) : nullptr;
  const std::string typed = Text(edit);
  if (p && !p->SetFromText(typed)) {
    edit->SetText(p->GetText());
    refusednumber::Say(*p, 0, typed);
    return;
  }
  RecalcCheck();
  ChangedOffline();
}

// The tune and the setting take a whole number of RPM the setting can hold;
// anything else was read as 0 without a word.
void CTuneProppage::MaxVelocityEdited() {
  if (!maxVelocity_->isModified()) return;
  maxVelocity_->setModified(false);
  bool ok = false;
  // toInt takes whole numbers only: "4500" is kept, while "12.5", an empty field and "40000",
  // above 32767, bring the kept text back.
  const int value = maxVelocity_->text().trimmed().toInt(&ok);
  if (ok && value >= 0 && value <= kMaxVelocityTop) {
    maxVelocityKept_ = maxVelocity_->text();
    return;
  }
  const std::string typed = Text(maxVelocity_);
  maxVelocity_->setText(maxVelocityKept_);
  refusednumber::Say("Max. velocity (RPM)", typed, "0 to " + std::to_string(kMaxVelocityTop));
}

// Line breaks are removed from the text, so a call adds exactly one line and the display keeps the
// two newest.
void CTuneProppage::ShowStatus(const std::string& text) {
  std::string line;
  for (const char c : text)
    if (c != '\r' && c != '\n') line += c;
  previousStatusLine_ = statusLine_;
  statusLine_ = line;
  status_->setPlainText(QString::fromLatin1((previousStatusLine_ + "\n" + statusLine_).c_str()));
}

// Makes the samples available to LoadData and turns Recalculate on at once; later changes to CP,
// STIME or VFACTOR go through RecalcCheck, which can turn it off.
void CTuneProppage::KeepData(std::span<const float, kDataSize> data) {
  dataValid_ = true;
  recalculate_->setEnabled(true);
  std::copy(data.begin(), data.end(), keptData_.begin());
}

void CTuneProppage::LoadData(std::span<float, kDataSize> data) { std::copy(keptData_.begin(), keptData_.end(), data.begin()); }

// Offline the tune's own controls stay off; the motor data can still be edited.
void CTuneProppage::EnableControls(bool enable) {
  if (!IsActive()) return;
  for (QWidget* w : {static_cast<QWidget*>(maxVelocity_), static_cast<QWidget*>(peakCurrent_),
                     static_cast<QWidget*>(sampleTime_), static_cast<QWidget*>(maxTorque_)})
    w->setEnabled(enable);
  for (QAbstractButton* radio : directions_) radio->setEnabled(enable);
  const bool tuning = enable && IsOnline();
  for (QAbstractButton* radio : speeds_) radio->setEnabled(tuning);
  usePrefilter_->setEnabled(tuning);
  slider_->setEnabled(tuning && usePrefilter_->isChecked());
  advanced_->setEnabled(tuning);
  tune_->setEnabled(tuning);
  currentFilter_->setEnabled(tuning);
}

// A recalculation is offered only for the settings the kept samples were measured with.
void CTuneProppage::RecalcCheck() {
  const AutoTuneValues& vital = VitalValues();
  const CParameter* pr = Set() ? Set()->Find("PR") : nullptr;
  // vitalCp and vitalTs hold hundredths: with vitalCp 1250 the field must read 12.5. Both sides
  // are narrowed to float so that digits beyond float precision don't count as a difference. A
  // missing PR, or one that differs from vitalPr, turns the button off.
  const bool same = dataValid_ &&
                    static_cast<float>(Number(peakCurrent_)) == static_cast<float>(vital.vitalCp / 100.0) &&
                    static_cast<float>(Number(sampleTime_)) == static_cast<float>(vital.vitalTs / 100.0) && pr &&
                    pr->GetInt() == static_cast<int>(vital.vitalPr);
  recalculate_->setEnabled(same);
}

void CTuneProppage::Tune() {
  // The test below is written as a negation so that "nan", which atof accepts, fails too. "100.5"
  // is refused because the full value is compared, not its integer part.
  const double torque = Number(maxTorque_);
  // The test torque is taken from the integer part: "0.5" would tune with none.
  if (!(torque > 0 && torque <= 100) || Integer(maxTorque_) < 1) {
    platform::ShowMessage("Max test torque must be between 1 and 100");
    return;
  }
  EnableControls(false);
  dataValid_ = false;
  Start(TestTorque(Integer(maxTorque_)), false, currentFilter_->isChecked());
}

void CTuneProppage::Recalculate() {
  // Tune clears the flag without disabling the button itself, so a click can arrive with no valid
  // samples.
  if (!dataValid_) {
    platform::ShowMessage("You have to Retune with these settings!");
    return;
  }
  // Element 1 of the samples goes in as test torque in place of the field, without the percent
  // conversion Tune does. The current filter is left out of a recalculation.
  Start(static_cast<int>(keptData_[1]), true, false);
}

void CTuneProppage::Start(int testTorque, bool recalculate, bool currentFilter) {
  CParameters* set = Set();
  if (tuning_ || !set) return;
  // A level of 0 is passed when the box is clear and can't be mistaken for a slider position,
  // which is at least 50.
  const int level = usePrefilter_->isChecked() ? prefilterLevel_ : 0;
  // In automatic mode the number from the last run or parameter is dropped, and Vfactor() reads 0
  // until a new one comes in.
  if (autoVfactor_) vfactor_ = 0;
  tuning_ = new CMachineAutoTune(set->GetBus(), set->GetAddress(), Integer(maxVelocity_), Number(peakCurrent_),
                                 Number(sampleTime_), testTorque, direction_, static_cast<std::uint8_t>(level),
                                 static_cast<std::uint8_t>(speedGroup_->checkedId()), recalculate, vfactor_, set,
                                 currentFilter, {this, &dialogs_, currentFilterStarter_.get()});
  // Started only after tuning_ is set, so IsTuning() is already true if the operation calls back
  // into the page while starting.
  tuning_->Start();
}

// Cancel leaves both values alone. On OK they are only stored; the next Start uses them, and with
// automatic on it replaces the number by 0.
void CTuneProppage::Advanced() {
  CAdvancedTuneDlg dialog(vfactor_, autoVfactor_, this);
  if (dialog.exec() != QDialog::Accepted) return;
  vfactor_ = dialog.Vfactor();
  autoVfactor_ = dialog.Automatic();
}

void CTuneProppage::EndOwnOperations() { EndTune(); }

void CTuneProppage::EndTune() { EndWithTheSet(tuning_); }
