/*
 * Builds the main parameter page and ties most of its controls to parameters by name through the
 * binder, which is handed ValueChanged as its way back. The address and the description are
 * handled here by hand, because they belong to the set itself. Once a set is attached, a finished
 * or failed read, or showing a page already read, leads through ShowTheSet to FillControls and,
 * online, to a fresh live poll. Edits of the address and description are dropped unless TakesInput
 * allows them.
 */
#include "setup/windows/CKDV20Proppage1.h"

#include <charconv>

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/CSingleLineEdit.h"
#include "app/COnlineEdit.h"
#include "app/RefusedNumber.h"
#include "app/FileNames.h"
#include "link/CControllerBus.h"
#include "parameters/CParameter.h"
#include "parameters/CParameters.h"
#include "setup/windows/CKDV20Binder.h"
#include "setup/windows/IKDV20Sheet.h"

using B = CParameterBinding;

namespace {

constexpr int kAddressEdit = 1015;
constexpr int kAddressSpinner = 1140;
constexpr int kDescription = 1033;

}  // namespace

// The binder has to exist before Build runs, since the Build methods create their controls through
// it. Both callbacks capture this page.
CKDV20Proppage1::CKDV20Proppage1(QWidget* parent)
    : CKDV20PageBase(kSlot, kCommandPage, "Main Parameters", kPollTag, parent),
      binder_(new CKDV20Binder(
          this, [this] { return TakesInput(); }, [this](CParameter* p) { ValueChanged(p); })) {
  Build();
}

// An edit that loses the focus as the page goes would still call it.
CKDV20Proppage1::~CKDV20Proppage1() {
  // The edits are child widgets, deleted by the QWidget destructor after this class's own part is
  // gone, so the slots must be cut off here.
  disconnect(address_, nullptr, this, nullptr);
  disconnect(description_, nullptr, this, nullptr);
}

void CKDV20Proppage1::Build() {
  auto* grid = new QGridLayout(this);
  grid->addWidget(BuildTop(), 0, 0, 1, 3);
  grid->addWidget(BuildModes(), 1, 0);
  grid->addWidget(BuildFormats(), 1, 1);
  grid->addWidget(BuildGearAndLimits(), 1, 2, 2, 1);
  grid->addWidget(BuildProfileAndLoad(), 2, 0, 1, 2);
  grid->addWidget(BuildPort(), 3, 0, 1, 3);
  // A larger sheet gives its room to the groups; the top row stays under the tabs.
  for (int row = 1; row <= 3; ++row) grid->setRowStretch(row, 1);
  // Nothing can be entered until ShowTheSet has filled the page. BuildTop must have run by now,
  // because EnableControls uses the address and description fields.
  EnableControls(false);
}

QWidget* CKDV20Proppage1::BuildTop() {
  auto* top = new QWidget(this);
  top->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto* row = new QHBoxLayout(top);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(binder_->Add(B::Check(1012, "CHS"), "Checksum"));
  row->addWidget(new QLabel("Address", top));
  address_ = new COnlineEdit(top);
  address_->setObjectName(QString("id%1").arg(kAddressEdit));
  address_->setMaximumWidth(60);
  // The signal can come when nothing was typed, for instance when the focus just passes through,
  // so the handler tests the modified flag first.
  connect(address_, &QLineEdit::editingFinished, this, &CKDV20Proppage1::AddressEdited);
  row->addWidget(address_);
  // The address spinner gets its own callback instead of a parameter name: a new address has to go
  // through ChangeAddress, not through ValueChanged.
  row->addWidget(binder_->AddSpinner(kAddressSpinner, [this](bool up) { AddressStepped(up); }));
  row->addWidget(new QLabel("Description", top));
  description_ = new CSingleLineEdit(top);
  description_->setObjectName(QString("id%1").arg(kDescription));
  description_->setText("No name");
  connect(description_, &QLineEdit::editingFinished, this, &CKDV20Proppage1::DescriptionEdited);
  row->addWidget(description_, 1);
  return top;
}

QWidget* CKDV20Proppage1::BuildModes() {
  auto* group = new QGroupBox("Mode", this);
  auto* column = new QVBoxLayout(group);
  for (QWidget* radio : binder_->AddRadios("MO", {{1103, "0: Passive"},
                                                  {1102, "1: Gear"},
                                                  {1289, "2: Position"},
                                                  {1291, "3: Register"},
                                                  {1293, "4: Velocity"},
                                                  {1295, "5: Torque"}}))
    column->addWidget(radio);
  return group;
}

QWidget* CKDV20Proppage1::BuildFormats() {
  auto* group = new QGroupBox("Formats", this);
  auto* grid = new QGridLayout(group);
  grid->addWidget(new QLabel("Digital input", group), 0, 0);
  grid->addWidget(binder_->Add(B::List(1332, "DIF", 1), {}, {"1", "2"}), 0, 1);
  grid->addWidget(new QLabel("Pulse In", group), 1, 0);
  // The order of the texts matters. The Reserved entries hold places 0 and 4, which keeps each
  // filtered kind four places after its plain one: Encoder is 1 and Enc. (filter) is 5.
  grid->addWidget(binder_->Add(B::List(1220, "PIF"), {},
                               {"Reserved", "Encoder", "Pulse/Dir.", "Pulse/Pulse", "Reserved", "Enc. (filter)",
                                "Pls/Dir. (filter)", "Pls/Pls (filter)"}),
                  1, 1);
  grid->addWidget(new QLabel("Pulse Out", group), 2, 0);
  grid->addWidget(binder_->Add(B::List(1223, "POF"), {}, {"Disabled", "Pulse", "Encoder"}), 2, 1);
  return group;
}

QWidget* CKDV20Proppage1::BuildGearAndLimits() {
  auto* box = new QWidget(this);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  auto* gear = new QGroupBox("Electronic Gear", box);
  auto* gearGrid = new QGridLayout(gear);
  binder_->AddEditRows(*gearGrid, 0, {{"Pulse/rev (Master)", 1046, 1144, "PRM"}, {"Gear Ratio", 1097, 1134, "GEAR"}});
  column->addWidget(gear);
  auto* limits = new QGroupBox("Protection Limits", box);
  auto* grid = new QGridLayout(limits);
  binder_->AddEditRows(*grid, 0, {{"Power (W)", 1085, 1122, "PM"}});
  grid->addWidget(new QLabel("Pos. Err (Pulse)", limits), 1, 0);
  // The choice is among sixteen fixed limits, each about one and a half times the one before, from
  // 2 at place 0 to 1024 at place 15.
  grid->addWidget(binder_->Add(B::List(1146, "PE"), {},
                               {"2", "3", "5", "8", "12", "18", "27", "40", "60", "90", "135", "202", "303", "454",
                                "682", "1024"}),
                  1, 1);
  binder_->AddEditRows(*grid, 2,
              {{"Pos. Err (Sample)", 1056, 1137, "PES"},
               {"Flw. Err (Pulse)", 1058, 1138, "FEM"},
               {"Fnc. Err (Pulse)", 1060, 1139, "FNEM"}});
  column->addWidget(limits);
  return box;
}

QWidget* CKDV20Proppage1::BuildProfileAndLoad() {
  auto* box = new QWidget(this);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  auto* profile = new QGroupBox("Profile", box);
  auto* profileGrid = new QGridLayout(profile);
  binder_->AddEditRows(*profileGrid, 0,
              {{"Velocity", 1079, 1119, "VM"},
               {"Accel. (/S)", 1083, 1117, "AC"},
               {"Torque", 1089, 1123, "TQ"},
               {"ACH. (/S)", 1090, 1118, "ACH"}});
  row->addWidget(profile);
  auto* load = new QGroupBox("Load", box);
  auto* loadGrid = new QGridLayout(load);
  binder_->AddEditRows(*loadGrid, 0, {{"Load", 1091, 1120, "LOAD"}, {"Bias", 1053, 1142, "BIAS"}});
  row->addWidget(load);
  auto* limits = new QGroupBox("Limit Switches", box);
  auto* limitGrid = new QGridLayout(limits);
  limitGrid->addWidget(new QLabel("Negative", limits), 0, 0);
  limitGrid->addWidget(binder_->Add(B::Radio(1296, "NLL", 0, {0, 1}), "Low"), 0, 1);
  limitGrid->addWidget(binder_->Add(B::Radio(1297, "NLL", 1, {0, 1}), "High"), 0, 2);
  limitGrid->addWidget(new QLabel("Positive", limits), 1, 0);
  limitGrid->addWidget(binder_->Add(B::Radio(1298, "PLL", 0, {0, 1}), "Low"), 1, 1);
  limitGrid->addWidget(binder_->Add(B::Radio(1299, "PLL", 1, {0, 1}), "High"), 1, 2);
  limitGrid->addWidget(new QLabel("Status", limits), 2, 0);
  limitGrid->addWidget(binder_->Add(B::Lamp(1301, "NL"), "(NL)"), 2, 1);
  limitGrid->addWidget(binder_->Add(B::Lamp(1302, "PL"), "(PL)"), 2, 2);
  row->addWidget(limits);
  return box;
}

QWidget* CKDV20Proppage1::BuildPort() {
  auto* group = new QGroupBox("Port", this);
  auto* grid = new QGridLayout(group);
  // The ids are listed because the last OUT id, 1300, breaks the steps of two; the INAL ids run on
  // by one and are computed from 1324.
  const int in[] = {1256, 1258, 1260, 1262, 1264, 1266, 1268, 1270};
  const int out[] = {1272, 1274, 1276, 1278, 1280, 1282, 1284, 1300};
  grid->addWidget(new QLabel("IN", group), 0, 0);
  grid->addWidget(new QLabel("Active high", group), 1, 0);
  grid->addWidget(new QLabel("OUT", group), 2, 0);
  // k is the bit number in IN, INAL and OUT, and column 0 holds the row labels. For k = 6 the
  // column is 7: input 1268 reads "Pause", the active-high box is 1330 and output 1284 is labelled
  // 7.
  for (int k = 0; k < 8; ++k) {
    const auto at = static_cast<std::size_t>(k);
    const QString input = k == 6 ? "Pause" : k == 7 ? "Start/Stop" : QString::number(k + 1);
    grid->addWidget(binder_->Add(B::BitLamp(in[at], "IN", k), input), 0, k + 1);
    grid->addWidget(binder_->Add(B::Bit(1324 + k, "INAL", k)), 1, k + 1);
    grid->addWidget(binder_->Add(B::ToggleBit(out[at], "OUT", k), QString("%1 ").arg(k + 1)), 2, k + 1);
  }
  return group;
}

// FillControls does not write the address field, so it is brought up to date here, even while the
// page is hidden or offline. The base then restarts the poll only if the page is shown and online.
void CKDV20Proppage1::ResumePoll() {
  if (Set()) ShowAddress(Set()->GetAddress());
  CKDV20PageBase::ResumePoll();
}

void CKDV20Proppage1::AttachParameters(CParameters* set, IKDV20Sheet* sheet) {
  CKDV20PageBase::AttachParameters(set, sheet);
  binder_->SetParameters(set);
  if (set) ShowAddress(set->GetAddress());
}

void CKDV20Proppage1::ShowAddress(std::uint8_t address) { address_->SetInt(address); }

void CKDV20Proppage1::OnParameter(CParameter* parameter) {
  if (parameter) binder_->Show(*parameter);
}

// Fills the description, then walks the whole set and shows just the parameters that belong to
// this command page.
void CKDV20Proppage1::FillControls() {
  CParameters* set = Set();
  if (!set) return;
  description_->setText(Latin1Text(set->GetName()));
  // Text put in by the program must not count as an edit, or DescriptionEdited would write it back
  // to the set when the focus leaves.
  description_->setModified(false);
  for (CParameter* p = set->GetFirst(); p; p = set->GetNext(p))
    if (set->IsOnPage(p, kCommandPage)) OnParameter(p);
}

void CKDV20Proppage1::EnableControls(bool enable) {
  binder_->Enable(enable, IsOnline());
  address_->setEnabled(enable);
  description_->setEnabled(enable);
}

// Runs after a read, good or failed, and when a page already read is shown. The old poll is
// stopped first because StartPoll does nothing while one is running, and a poll keeps the address
// it was created with.
void CKDV20Proppage1::ShowTheSet() {
  CKDV20PageBase::ShowTheSet();
  if (!IsActive() || !IsOnline()) return;
  StopPoll();
  StartPoll();
}

// The whole text must be a decimal number from 0 to 255. "12a" fails because characters are left
// over, "256" fails the range test, and an empty text or a leading space or plus sign fails in
// from_chars. "007" gives 7.
std::optional<std::uint8_t> CKDV20Proppage1::ParseAddress(const std::string& text) {
  int value = -1;
  const char* end = text.data() + text.size();
  const auto [rest, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || rest != end || value < 0 || value > 255) return std::nullopt;
  return static_cast<std::uint8_t>(value);
}

void CKDV20Proppage1::AddressEdited() {
  if (!address_->isModified()) return;
  // The flag is cleared before anything else, so a second signal without new typing, such as one
  // from a focus change during the message below, ends at the test above.
  address_->setModified(false);
  if (!TakesInput() || !Set()) return;
  const std::string text = address_->GetText();
  const std::optional<std::uint8_t> typed = ParseAddress(text);
  // -1 stands for no valid address and makes ChangeAddress put the old one back. The text was
  // copied beforehand because that overwrites the field. An emptied field is restored without a
  // message.
  ChangeAddress(typed ? *typed : -1);
  if (!typed && !text.empty()) refusednumber::Say("ADDR", text, "0 to 255");
}

// Steps from what stands in the field, even if it was not yet entered: with 12 typed over address
// 5, the step starts at 12. The ADDR parameter checks the text and does the step; a text it
// refuses brings back the set's address and a message.
void CKDV20Proppage1::AddressStepped(bool up) {
  CParameters* set = Set();
  CParameter* addr = set ? set->Find("ADDR") : nullptr;
  if (!TakesInput() || !addr) return;
  const std::string typed = address_->GetText();
  if (!addr->SetFromText(typed)) {
    ShowAddress(set->GetAddress());
    refusednumber::Say(*addr, 0, typed);
    return;
  }
  addr->Step(up);
  address_->SetText(addr->GetText());
  ChangeAddress(addr->GetInt());
}

// Needs a set, which both callers have checked. Offline the new address goes straight to the set
// and the sheet, and the document is marked as modified.
void CKDV20Proppage1::ChangeAddress(int address) {
  CParameters* set = Set();
  if (address < 0 || address > 255) {
    ShowAddress(set->GetAddress());
    return;
  }
  const auto to = static_cast<std::uint8_t>(address);
  if (!IsOnline()) {
    set->SetAddress(to);
    if (Sheet()) Sheet()->SetAddress(to);
    ChangedOffline();
    return;
  }
  // Online the bus must agree before the set changes. An unchanged address, a missing bus or a
  // refusal leaves the set alone and restores the field. The bus test has to stand before the call
  // through it.
  if (to == set->GetAddress() || !set->GetBus() || !set->GetBus()->ChangeAddress(set->GetAddress(), to)) {
    ShowAddress(set->GetAddress());
    return;
  }
  set->SetAddress(to);
  // A running poll would go on asking at the old address. After a change from 5 to 7, the set
  // holds 7 first, and the new poll takes its address from there.
  StopPoll();
  StartPoll();
}

void CKDV20Proppage1::DescriptionEdited() {
  if (!description_->isModified()) return;
  description_->setModified(false);
  if (!TakesInput() || !Set()) return;
  // The name is kept in the set as Latin-1 bytes, the reverse of what FillControls does.
  // ChangedOffline has no effect online, so there the sheet is not marked as modified.
  Set()->SetName(Latin1Bytes(description_->text()));
  ChangedOffline();
}
