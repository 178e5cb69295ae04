/*
 * Builds the Main page and keeps its controls in step with the parameter set. Most controls are
 * tied to a parameter by binder_, while the read-only fields for "VOL" and the indexed values are
 * filled by ShowPairs. AttachParameters has to supply the set before anything can be read. Refresh
 * stops the poll and starts the firmware read and then the page read; ShowTheSet starts the poll
 * again. Arriving values enter at OnParameter and reach the screen through Show, and the user's
 * changes leave through the binder's callback to ValueChanged.
 */
#include "setup/windows/CDlgTQx3xMainPage.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "app/COnlineEdit.h"
#include "app/FileNames.h"
#include "machines/CMachineSingleCommand.h"
#include "machines/CMachineTQx3xGetFirmWare.h"
#include "parameters/CParameter.h"
#include "parameters/CParameters.h"
#include "platform/IClock.h"
#include "platform/IQuestions.h"
#include "setup/windows/CKDV20Binder.h"

using B = CParameterBinding;

namespace {

// The two elements of an indexed value: its name and the edits of elements 1 and 2.
struct PairRow {
  const char* name;
  int first;
  int second;
};

// These ids must be among those that BuildAnalogue and BuildCounters create, since ShowPairs finds
// its fields by them and relies on their being there.
constexpr PairRow kPairs[] = {
    {"AI", 1459, 1460}, {"CN", 1213, 1215}, {"CTM", 1216, 1217}, {"CND", 1218, 1219}};

constexpr char kWarning[] =
    "WARNING: Changes made in this window are NOT saved.\nParameter changes must be done in the program";

QString Id(int id) { return QStringLiteral("id%1").arg(id); }

}  // namespace

// The binder exists before the Build methods run, as they add their controls to it. It asks
// TakesInput whether input counts and hands each changed parameter to ValueChanged.
CDlgTQx3xMainPage::CDlgTQx3xMainPage(QWidget* parent)
    : CKDV20PageBase(kSlot, kCommandPage, "Main", kPollTag, parent),
      binder_(new CKDV20Binder(
          this, [this] { return TakesInput(); }, [this](CParameter* p) { ValueChanged(p); })) {
  auto* grid = new QGridLayout(this);
  grid->addWidget(BuildProfile(), 0, 0, 2, 1);
  grid->addWidget(BuildAnalogue(), 0, 1);
  grid->addWidget(BuildCounters(), 1, 1);
  grid->addWidget(BuildUserIo(), 2, 0, 1, 2);
  auto* bottom = new QHBoxLayout();
  bottom->addWidget(MakeWarning(this), 1);
  firmwareText_ = new QLabel(this);
  firmwareText_->setObjectName(Id(kFirmware));
  bottom->addWidget(firmwareText_);
  setDefaults_ = new QPushButton("Set Defaults", this);
  setDefaults_->setObjectName(Id(kSetDefaults));
  setDefaults_->setAutoDefault(false);
  connect(setDefaults_, &QPushButton::clicked, this, &CDlgTQx3xMainPage::OnSetDefaults);
  bottom->addWidget(setDefaults_);
  grid->addLayout(bottom, 3, 0, 1, 2);
  // Comes last because it uses firmwareText_ and setDefaults_, which are null until made above.
  EnableControls(false);
}

// The firmware read ends while the page can still forget it.
CDlgTQx3xMainPage::~CDlgTQx3xMainPage() { Detach(); }

// Static, so that the Control Bits page can show the same warning; the parent given owns it.
QWidget* CDlgTQx3xMainPage::MakeWarning(QWidget* parent) {
  auto* warning = new QWidget(parent);
  auto* row = new QHBoxLayout(warning);
  row->setContentsMargins(0, 0, 0, 0);
  auto* icon = new QLabel(warning);
  icon->setPixmap(warning->style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
  row->addWidget(icon);
  row->addWidget(new QLabel(kWarning, warning), 1);
  return warning;
}

QWidget* CDlgTQx3xMainPage::BuildProfile() {
  auto* group = new QGroupBox("Profile", this);
  auto* grid = new QGridLayout(group);
  binder_->AddEditRows(*grid, 0,
              {{"Max Velocity (RPM)", 1212, 1522, "VM"},
               {"Acceleration (RPM/S)", 1214, 1523, "AC"},
               {"Start Velocity (RPM)", 1449, 1524, "VS"},
               {"Actual Position (Units)", 1450, 1525, "AP"},
               {"Actual Position (Pulses)", 1451, 1526, "APP"},
               {"Puls/rev. Motor", 1043, 1527, "PR"},
               {"Conversion fac.(Puls/unit)", 1453, 1528, "CON"}});
  auto* lamps = new QHBoxLayout();
  lamps->addWidget(binder_->Add(B::Lamp(1002, "HM"), "HM"));
  lamps->addWidget(binder_->Add(B::Lamp(1000, "NL"), "NL"));
  lamps->addWidget(binder_->Add(B::Lamp(1456, "PL"), "PL"));
  // rowCount is taken after the binder has added its rows, which puts the lamps below them.
  grid->addLayout(lamps, grid->rowCount(), 0, 1, 3);
  return group;
}

// The binder does not know these fields. The object name lets ShowPairs find them, and readOnly_
// lets EnableControls reach them.
COnlineEdit* CDlgTQx3xMainPage::AddReadOnly(int id) {
  auto* edit = new COnlineEdit(this);
  edit->setObjectName(Id(id));
  edit->setReadOnly(true);
  readOnly_.push_back(edit);
  return edit;
}

QWidget* CDlgTQx3xMainPage::BuildAnalogue() {
  auto* group = new QGroupBox("Analogue IO", this);
  auto* grid = new QGridLayout(group);
  binder_->AddEditRows(*grid, 0, {{"Analogue Output (Volt)", 1461, 1529, "AOUT"}});
  const struct {
    const char* label;
    int id;
  } rows[] = {{"Analogue Input 1 (Volt)", 1459}, {"Analogue Input 2 (Volt)", 1460}, {"Input Voltage P+ (Volt)", 1462}};
  for (const auto& row : rows) {
    // Taken once per turn, before the label is added, so that the label and its field share a row.
    const int r = grid->rowCount();
    grid->addWidget(new QLabel(row.label, group), r, 0);
    grid->addWidget(AddReadOnly(row.id), r, 1);
  }
  return group;
}

QWidget* CDlgTQx3xMainPage::BuildCounters() {
  auto* group = new QGroupBox("Counters", this);
  auto* grid = new QGridLayout(group);
  const struct {
    const char* label;
    int id;
  } rows[] = {{"Counter 1", 1213},      {"Counter 2", 1215},         {"Counter 1 Mode", 1216},
              {"Counter 2 Mode", 1217}, {"Counter 1 Divider", 1218}, {"Counter 2 Divider", 1219}};
  int r = 0;
  for (const auto& row : rows) {
    // Two counters' values stand side by side, each with a label and a field. For r = 3, "Counter
    // 2 Mode", that is row 1 with the label in column 2 and the field in column 3.
    grid->addWidget(new QLabel(row.label, group), r / 2, 2 * (r % 2));
    grid->addWidget(AddReadOnly(row.id), r / 2, 2 * (r % 2) + 1);
    ++r;
  }
  return group;
}

QWidget* CDlgTQx3xMainPage::BuildUserIo() {
  auto* group = new QGroupBox("User IO", this);
  auto* grid = new QGridLayout(group);
  // The position in each array is the bit number, so reordering the ids would tie lamps and
  // outputs to other bits.
  const int in[] = {1145, 1005, 1006, 1007, 1008, 1010, 1057, 1014};
  const int out[] = {1062, 1063, 1064, 1065, 1066, 1067, 1069, 1068};
  grid->addWidget(new QLabel("IN", group), 1, 0);
  grid->addWidget(new QLabel("OUT", group), 2, 0);
  // Bit 8 on the left, bit 1 on the right.
  for (int k = 0; k < 8; ++k) {
    const auto at = static_cast<std::size_t>(k);
    // Bit 0, labelled 1, lands in column 8 and bit 7, labelled 8, in column 1; column 0 holds the
    // IN and OUT labels.
    const int column = 8 - k;
    auto* label = new QLabel(QString::number(k + 1), group);
    label->setAlignment(Qt::AlignCenter);
    grid->addWidget(label, 0, column);
    grid->addWidget(binder_->Add(B::BitLamp(in[at], "IN", k)), 1, column, Qt::AlignCenter);
    auto* output = binder_->Add(B::ToggleBit(out[at], "OUT", k), QString::number(k + 1));
    grid->addWidget(output, 2, column, Qt::AlignCenter);
  }
  return group;
}

void CDlgTQx3xMainPage::AttachParameters(CParameters* set, IKDV20Sheet* sheet) {
  CKDV20PageBase::AttachParameters(set, sheet);
  // The binder keeps its own pointer, which has to be the page's set, or the bound controls would
  // show other values than ShowPairs.
  binder_->SetParameters(set);
}

// The firmware read checks for a running program; the page read after it skips that.
void CDlgTQx3xMainPage::Refresh(bool) {
  CParameters* set = Set();
  if (IsReading() || !set || !set->GetBus()) return;
  // The poll rests during the reads; ShowTheSet starts it again if the page is active and online.
  StopPoll();
  // A firmware read still under way from an earlier call is left to finish instead of being
  // doubled.
  if (!firmware_) {
    firmware_ = new CMachineTQx3xGetFirmWare(set->GetBus(), set->GetAddress(), this);
    firmware_->Start();
  }
  platform::Clock().SleepMs(kPauseMs);
  CKDV20PageBase::Refresh(true);
}

void CDlgTQx3xMainPage::SetFirmwareText(const std::string& text) {
  // Forgetting the finished read lets the next Refresh ask for the firmware again.
  firmware_.reset();
  // The answer keeps the controller's line end.
  firmwareText_->setText(Latin1Text(text).trimmed());
}

// The live poll and a read-back after a refused write bring the value.
void CDlgTQx3xMainPage::OnParameter(CParameter* parameter) {
  if (!parameter) return;
  // Marked before Show, which would blank a value not yet received.
  MarkReceived(*parameter);
  Show(*parameter);
}

void CDlgTQx3xMainPage::Show(const CParameter& parameter) {
  // Both binder calls tell whether a control is bound to the parameter; if none is, ShowPairs
  // tries the read-only fields.
  const bool shown = Received(parameter) ? binder_->Show(parameter) : binder_->Blank(parameter);
  if (!shown) ShowPairs(parameter);
}

void CDlgTQx3xMainPage::ShowPairs(const CParameter& parameter) {
  // The search goes through all levels of children, which it must, because the fields sit inside
  // the group boxes.
  const auto edit = [this](int id) { return findChild<COnlineEdit*>(Id(id)); };
  if (parameter.GetName() == "VOL") {
    if (Received(parameter)) {
      edit(1462)->SetText(parameter.GetText());
    } else {
      edit(1462)->ShowNone();
    }
    return;
  }
  // "AI" is shown in the parameter's own text form, the counter values as whole numbers.
  const bool real = parameter.GetName() == "AI";
  const auto show = [&](int id, int index) {
    // Each element is tested by itself, so one field of a pair can be blank while the other shows
    // its value.
    if (!Received(parameter, index)) {
      edit(id)->ShowNone();
      return;
    }
    edit(id)->SetText(real ? parameter.GetTextAt(index) : std::to_string(parameter.GetIntAt(index)));
  };
  for (const PairRow& pair : kPairs) {
    if (parameter.GetName() != pair.name) continue;
    show(pair.first, 1);
    show(pair.second, 2);
  }
}

void CDlgTQx3xMainPage::FillControls() {
  CParameters* set = Set();
  if (!set) return;
  // Walks the whole set and picks this page's parameters; those not received are shown too, as
  // blanks.
  for (CParameter* p = set->GetFirst(); p; p = set->GetNext(p))
    if (set->IsOnPage(p, kCommandPage)) Show(*p);
}

void CDlgTQx3xMainPage::ShowTheSet() {
  CKDV20PageBase::ShowTheSet();
  // Started after the base class has shown the set, and only for an active page online; otherwise
  // no poll runs.
  if (IsActive() && IsOnline()) StartPoll();
}

void CDlgTQx3xMainPage::EnableControls(bool enable) {
  // Lamps and outputs show the set's values offline too.
  binder_->Enable(enable, true);
  for (QWidget* w : findChildren<QPushButton*>()) w->setEnabled(enable);
  for (COnlineEdit* edit : readOnly_) edit->setEnabled(enable);
  firmwareText_->setEnabled(enable);
  // Must follow the loop over the push buttons, which includes this one: offline with enable true,
  // the loop switches it on and this line switches it off again.
  setDefaults_->setEnabled(enable && IsOnline());
}

// The firmware read is the operation this page starts on top of the base class, and it reports to
// this page, so it must not outlive it.
void CDlgTQx3xMainPage::EndOwnOperations() { AbortKept(firmware_); }

void CDlgTQx3xMainPage::OnSetDefaults() {
  CParameters* set = Set();
  if (!set || !IsOnline()) return;
  // Enter must not reset the controller: No is the default.
  if (platform::Questions().AskWithDefault("Are you sure you wish to set controller to default values?",
                                           "Set Defaults", platform::Buttons::YesNo, platform::Icon::Error,
                                           platform::Answer::No) != platform::Answer::Yes) {
    return;
  }
  // The command is not kept and its answer is not awaited. The fields stay as they are here until
  // the poll or a Refresh brings new values.
  auto* command = new CMachineSingleCommand(set->GetBus(), set->GetAddress());
  command->SetCommand("##");
  command->Start();
}
