/*
 * Builds the page for motor, encoder, Hall and current-filter settings and keeps its controls in
 * step with the parameter set. Most fields go through the binder, which shows a parameter in its
 * control and reports a user's change to Changed. The PWM frequency is one element of the array CB
 * and is handled by the page itself in ShowPwm and PwmClicked; it also decides which frequencies
 * the bandwidth list shows, so RefillBandwidth follows a new value. Optimize takes the sheet's
 * input away while a separate operation runs, and OnOptimizeCurrentFilterDone or the destructor
 * gives it back.
 */
#include "setup/windows/CKDV20Proppage2.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

#include "parameters/CParameter.h"
#include "parameters/CParameters.h"
#include "platform/IQuestions.h"
#include "setup/windows/CDlgKdv2xManInit.h"
#include "setup/windows/CKDV20Binder.h"
#include "setup/windows/IKDV20Sheet.h"
#include "tuning/operations/CMachineOptimizeCurrentFilter.h"

using B = CParameterBinding;

namespace {

// Index into CB: zero there means 20 kHz, anything else 5 kHz.
constexpr int kPwmElement = 2;
// The INITTYPE value at which the Setup button is enabled.
constexpr int kMixedField = 1;

// With auto-exclusion off a click toggles only the clicked button, and switches it off if it was
// on, so the page has to set both buttons of the pair itself.
QRadioButton* PlainRadio(int id, const char* text, QWidget* parent) {
  auto* radio = new QRadioButton(text, parent);
  radio->setAutoExclusive(false);
  radio->setObjectName(QString("id%1").arg(id));
  return radio;
}

QPushButton* Button(int id, const char* text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString("id%1").arg(id));
  return button;
}

}  // namespace

// An edit in a bound control comes back through Changed, which updates the Setup button before
// passing the parameter on to ValueChanged.
CKDV20Proppage2::CKDV20Proppage2(QWidget* parent)
    : CKDV20PageBase(kSlot, kCommandPage, "Basic Parameters", 0, parent),
      binder_(new CKDV20Binder(
          this, [this] { return TakesInput(); }, [this](CParameter* p) { Changed(p); })) {
  // The bandwidth list fits the PWM bit once the page is in.
  ReadElementFirst("CB", kPwmElement);
  Build();
}

// The base's destructor cannot reach this page's own operation any more.
CKDV20Proppage2::~CKDV20Proppage2() {
  // A page that goes during its optimisation leaves the sheet usable.
  if (optimizing_) GiveBackSheet();
  // Optimize gave the operation a pointer to this page, so it has to end before the page is gone.
  EndOptimize();
}

// EnableControls has to come last: it uses the PWM, Optimize and Setup buttons, which are null
// until BuildCurrentFilter and BuildInitialization have run.
void CKDV20Proppage2::Build() {
  auto* grid = new QGridLayout(this);
  grid->addWidget(BuildCommutation(), 0, 0);
  grid->addWidget(BuildHall(), 1, 0);
  grid->addWidget(BuildMotor(), 2, 0);
  grid->addWidget(BuildEncoding(), 0, 1, 2, 1);
  grid->addWidget(BuildInitialization(), 2, 1);
  grid->addWidget(BuildCurrentFilter(), 0, 2, 2, 1);
  grid->addWidget(BuildWarning(), 2, 2);
  EnableControls(false);
}

QWidget* CKDV20Proppage2::BuildCommutation() {
  auto* group = new QGroupBox("Commutation Constants", this);
  auto* grid = new QGridLayout(group);
  binder_->AddEditRows(*grid, 0, {{"Kphase", 1057, 1145, "KPHASE"}, {"Poffset", 1058, 1148, "POFFSET"}});
  return group;
}

QWidget* CKDV20Proppage2::BuildHall() {
  auto* group = new QGroupBox("Hall Elements", this);
  auto* grid = new QGridLayout(group);
  grid->addWidget(new QLabel("Active Level", group), 0, 0);
  auto* levels = new QHBoxLayout;
  levels->addWidget(binder_->Add(B::Radio(1227, "HL", 0, {0, 1}), "Low"));
  levels->addWidget(binder_->Add(B::Radio(1113, "HL", 1, {0, 1}), "High"));
  grid->addLayout(levels, 0, 1, 1, 2);
  grid->addWidget(new QLabel("Hall Elements", group), 1, 0);
  grid->addWidget(binder_->Add(B::List(1309, "HALL"), {}, {"Off", "Normal", "Yaskawa1", "Yaskawa2"}), 1, 1, 1, 2);
  // Starts at row 2 because the level radios and the list fill rows 0 and 1.
  binder_->AddEditRows(*grid, 2, {{"Hall offset", 1059, 1149, "HOFFSET"}});
  return group;
}

QWidget* CKDV20Proppage2::BuildEncoding() {
  auto* group = new QGroupBox("Encoding", this);
  auto* grid = new QGridLayout(group);
  grid->addWidget(new QLabel("Encoder Type", group), 0, 0, 1, 3);
  grid->addWidget(binder_->Add(B::List(1095, "ET"), {},
                               {"PNP", "NPN", "Line driver", "Serial 13 bit", "Serial 15 bit", "Serial 13 bit abs.",
                                "Serial 15 bit abs.", "Serial 15 bit (new)"}),
                  1, 0, 1, 3);
  binder_->AddEditRows(*grid, 2, {{"Pulse/rev", 1042, 1138, "PR"}});
  grid->addWidget(new QLabel("Index", group), 3, 0);
  auto* index = new QHBoxLayout;
  index->addWidget(binder_->Add(B::Radio(1104, "INDEX", 0, {0, 1}), "Off"));
  index->addWidget(binder_->Add(B::Radio(1106, "INDEX", 1, {0, 1}), "On"));
  grid->addLayout(index, 3, 1, 1, 2);
  grid->setRowStretch(4, 1);
  return group;
}

QWidget* CKDV20Proppage2::BuildMotor() {
  auto* group = new QGroupBox("Motor", this);
  auto* grid = new QGridLayout(group);
  binder_->AddEditRows(*grid, 0, {{"Magnetic Poles", 1050, 1147, "POL"}});
  return group;
}

QWidget* CKDV20Proppage2::BuildCurrentFilter() {
  auto* group = new QGroupBox("Current Filter", this);
  auto* grid = new QGridLayout(group);
  binder_->AddEditRows(*grid, 0,
              {{"Mean (ARMS)", 1070, 1115, "CA"},
               {"Peak (ARMS)", 1073, 1123, "CP"},
               {"Current Filter Gain", 1054, 1150, "CGAIN"}});
  grid->addWidget(new QLabel("Bandwidth (Hz)", group), 3, 0);
  // These are the 20 kHz figures; RefillBandwidth replaces them when CB says 5 kHz.
  grid->addWidget(binder_->Add(B::List(kBandwidth, "MAXFREQ"), {}, {"  400", "  650", "1000", "1200", "1600"}), 3, 1,
                  1, 2);
  grid->addWidget(new QLabel("PWM Freq. (KHz)", group), 4, 0);
  pwm20_ = PlainRadio(kPwm20, "20", group);
  pwm5_ = PlainRadio(kPwm5, "5", group);
  // Qt emits clicked for the user's action but not for setChecked, so ShowPwm can set the buttons
  // without writing the value back.
  connect(pwm20_, &QRadioButton::clicked, this, [this] { PwmClicked(false); });
  connect(pwm5_, &QRadioButton::clicked, this, [this] { PwmClicked(true); });
  auto* pwm = new QHBoxLayout;
  pwm->addWidget(pwm20_);
  pwm->addWidget(pwm5_);
  grid->addLayout(pwm, 4, 1, 1, 2);
  optimize_ = Button(kOptimize, "Optimize", group);
  connect(optimize_, &QPushButton::clicked, this, &CKDV20Proppage2::Optimize);
  grid->addWidget(optimize_, 5, 1, 1, 2);
  grid->setRowStretch(6, 1);
  return group;
}

QWidget* CKDV20Proppage2::BuildInitialization() {
  auto* group = new QGroupBox("Initialization", this);
  auto* column = new QVBoxLayout(group);
  const std::vector<QWidget*> radios = binder_->AddRadios(
      "INITTYPE",
      {{1105, "Fixed Field"}, {1111, "Mixed Field"}, {1112, "Hall"}, {1117, "3"}, {1118, "4"}, {1286, "5"}});
  for (std::size_t i = 0; i < radios.size(); ++i) {
    // Only the first three are offered; the others show that the controller holds another type.
    radios[i]->setVisible(i < 3);
    column->addWidget(radios[i]);
  }
  setup_ = Button(kSetup, "Setup...", group);
  connect(setup_, &QPushButton::clicked, this, &CKDV20Proppage2::EditMixedField);
  column->addWidget(setup_);
  return group;
}

QWidget* CKDV20Proppage2::BuildWarning() {
  auto* box = new QWidget(this);
  auto* row = new QHBoxLayout(box);
  auto* icon = new QLabel(box);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
  row->addWidget(icon, 0, Qt::AlignTop);
  row->addWidget(new QLabel("Warning!\n\nYou are about to change\nvital motor parameters.", box), 1);
  return box;
}

// The binder works on the same set as the page, so the two are switched together.
void CKDV20Proppage2::AttachParameters(CParameters* set, IKDV20Sheet* sheet) {
  CKDV20PageBase::AttachParameters(set, sheet);
  binder_->SetParameters(set);
}

// Shows one parameter in its control; FillControls also calls it for those already in the set. IP
// has no control of its own here, as its elements are edited in the Setup dialog. For CB the order
// matters, because RefillBandwidth reads the button that ShowPwm has just set.
void CKDV20Proppage2::OnParameter(CParameter* parameter) {
  if (!parameter) return;
  const std::string& name = parameter->GetName();
  if (name == "IP") return;
  if (name == "CB") {
    ShowPwm();
    RefillBandwidth();
    return;
  }
  if (!binder_->Show(*parameter)) {
    // The command list put a parameter on this page that the page does not know.
    platform::ShowMessage(name);
    return;
  }
  if (name == "INITTYPE") EnableSetup();
}

// ShowPwm and RefillBandwidth also run outside the loop, so the buttons and the frequency list
// agree even if CB is not among this page's parameters.
void CKDV20Proppage2::FillControls() {
  CParameters* set = Set();
  if (!set) return;
  ShowPwm();
  for (CParameter* p = set->GetFirst(); p; p = set->GetNext(p))
    if (set->IsOnPage(p, kCommandPage)) OnParameter(p);
  RefillBandwidth();
}

void CKDV20Proppage2::EnableControls(bool enable) {
  binder_->Enable(enable, IsOnline());
  pwm20_->setEnabled(enable);
  pwm5_->setEnabled(enable);
  // Optimize checks the same connection and windows again when it is clicked.
  optimize_->setEnabled(enable && IsOnline() && InstalledCurrentFilterWindows());
  EnableSetup();
}

// Without a set or without INITTYPE the button is off. With the type at 1 it is on, with 0 or 2 it
// is off.
void CKDV20Proppage2::EnableSetup() {
  const CParameter* type = Set() ? Set()->Find("INITTYPE") : nullptr;
  setup_->setEnabled(type && type->GetInt() == kMixedField);
}

// EnableSetup reads the type back from the set, so the new value must already be stored when the
// binder calls this.
void CKDV20Proppage2::Changed(CParameter* parameter) {
  if (parameter->GetName() == "INITTYPE") EnableSetup();
  ValueChanged(parameter);
}

// A missing CB is shown as 20 kHz. Both buttons are set because neither clears the other.
void CKDV20Proppage2::ShowPwm() {
  const CParameter* cb = Set() ? Set()->Find("CB") : nullptr;
  const bool fiveKHz = cb && cb->GetIntAt(kPwmElement) != 0;
  pwm5_->setChecked(fiveKHz);
  pwm20_->setChecked(!fiveKHz);
}

// Qt has already toggled the button when this runs, so a click that cannot be taken is undone by
// showing the stored value again. An accepted one is stored in CB; online just that element is
// sent, offline the change is only marked. The bandwidth index stays as it was, so entry 3 changes
// from 1200 to 300 when 5 kHz is chosen.
void CKDV20Proppage2::PwmClicked(bool fiveKHz) {
  CParameter* cb = Set() ? Set()->Find("CB") : nullptr;
  if (!cb || !TakesInput()) {
    ShowPwm();
    return;
  }
  pwm5_->setChecked(fiveKHz);
  pwm20_->setChecked(!fiveKHz);
  cb->SetIntAt(kPwmElement, fiveKHz ? 1 : 0);
  if (IsOnline()) {
    Set()->SendParameterAt(cb, kPwmElement, this);
  } else {
    ChangedOffline();
  }
  RefillBandwidth();
}

// The item index is the value: the same index means a quarter of the frequency at 5 kHz.
void CKDV20Proppage2::RefillBandwidth() {
  auto* list = qobject_cast<QComboBox*>(binder_->Control(kBandwidth));
  // Clearing the list loses the selection, so the index is saved first and put back at the end.
  // Both lists have five entries, so it fits either one, and -1 stays no selection.
  const int selected = list->currentIndex();
  list->clear();
  if (pwm20_->isChecked()) {
    list->addItems({"  400", "  650", "1000", "1200", "1600"});
  } else {
    list->addItems({"  100", "  163", "  250", "  300", "  400"});
  }
  list->setCurrentIndex(selected);
}

// Does nothing while an optimisation is running, offline, without a set or when no windows are
// installed. The page is disabled separately from its window, so enabling the window alone does
// not bring it back.
void CKDV20Proppage2::Optimize() {
  CParameters* set = Set();
  ICurrentFilterWindows* windows = InstalledCurrentFilterWindows();
  if (optimizing_ || !set || !IsOnline() || !TakesInput() || !windows) return;
  window()->setEnabled(false);
  if (Sheet()) Sheet()->SetBusy(false);
  setEnabled(false);
  const int bandwidth = qobject_cast<QComboBox*>(binder_->Control(kBandwidth))->currentIndex();
  // The operation gets the list index and not the frequency: index 2 with a PWM flag of 1 stands
  // for the 250 shown at 5 kHz. The pointer is stored before Start, so IsOptimizing is already
  // true when the operation begins.
  optimizing_ = new CMachineOptimizeCurrentFilter(set->GetBus(), set->GetAddress(), bandwidth,
                                                  pwm5_->isChecked() ? 1 : 0, set, this, *windows);
  optimizing_->Start();
}

// Undoes what Optimize did. The page needs its own setEnabled, since Qt keeps a widget disabled
// that was disabled explicitly, even when its window is enabled again.
void CKDV20Proppage2::OnOptimizeCurrentFilterDone() {
  if (!Sheet()) return;
  GiveBackSheet();
  setEnabled(true);
  Refresh(false);
}

// Shared by the normal end and the destructor, and therefore leaves out the page's own enabling,
// which is of no use to a page that is going.
void CKDV20Proppage2::GiveBackSheet() {
  window()->setEnabled(true);
  if (Sheet()) Sheet()->ClearBusy(false);
}

void CKDV20Proppage2::EndOwnOperations() { EndOptimize(); }

void CKDV20Proppage2::EndOptimize() { EndWithTheSet(optimizing_); }

// Copies the elements of IP into the dialog and back by number, starting at 1 on both sides, so
// element 0 is neither shown nor sent. All fields are stored before the first one is sent; offline
// they are stored and the change is marked.
void CKDV20Proppage2::EditMixedField() {
  CParameters* set = Set();
  CParameter* ip = set ? set->Find("IP") : nullptr;
  if (!ip) return;
  CDlgKdv2xManInit dialog;
  for (int i = 1; i <= CDlgKdv2xManInit::kFields; ++i) dialog.SetField(i, ip->GetTextAt(i));
  dialog.exec();
  // Sent even when nothing was typed: the controller takes the fields as shown.
  for (int i = 1; i <= CDlgKdv2xManInit::kFields; ++i) ip->SetFromTextAt(i, dialog.Field(i));
  if (!IsOnline()) {
    ChangedOffline();
    return;
  }
  for (int i = 1; i <= CDlgKdv2xManInit::kFields; ++i) set->SendValueAt(ip, i, nullptr);
}
