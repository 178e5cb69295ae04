/*
 * Lays out the search-zero settings as a table with a name, a label and a bound control in each
 * row. The binder shows the values and takes the edits; the page hands it the parameter set and
 * passes it each parameter that belongs here. Once the set has been shown, polling starts if the
 * page is active and online.
 */
#include "setup/windows/CKDV20SearchzeroPage.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "parameters/CParameter.h"
#include "parameters/CParameters.h"
#include "platform/IQuestions.h"
#include "setup/windows/CKDV20Binder.h"

using B = CParameterBinding;

// Changes go straight to ValueChanged, as no control on this page depends on another.
CKDV20SearchzeroPage::CKDV20SearchzeroPage(QWidget* parent)
    : CKDV20PageBase(kSlot, kCommandPage, "Search Zero", kPollTag, parent),
      binder_(new CKDV20Binder(
          this, [this] { return TakesInput(); }, [this](CParameter* p) { ValueChanged(p); })) {
  Build();
}

void CKDV20SearchzeroPage::Build() {
  auto* group = new QGroupBox("Search Zero Parameters", this);
  auto* grid = new QGridLayout(group);
  const auto row = [&](int r, const char* name, const char* label) {
    grid->addWidget(new QLabel(name, group), r, 0);
    grid->addWidget(new QLabel(label, group), r, 1);
  };
  const auto add = [&](const B& binding, int r, int column, const QString& text = {}, const QStringList& items = {}) {
    QWidget* control = binder_->Add(binding, text, items);
    control->setParent(group);
    grid->addWidget(control, r, column);
  };
  row(0, "ZA", "Acceleration");
  add(B::Edit(1182, "ZA"), 0, 2);
  row(1, "ZV", "Velocity");
  add(B::Edit(1183, "ZV"), 1, 2);
  row(2, "ZD", "Direction");
  // The third argument is a place in the value list, not a value: place 0 of {-1, 1} makes NEG
  // stand for -1, and place 1 makes POS stand for 1.
  add(B::Radio(1184, "ZD", 0, {-1, 1}), 2, 2, "NEG");
  add(B::Radio(1185, "ZD", 1, {-1, 1}), 2, 3, "POS");
  row(3, "ZM", "Mode");
  add(B::List(1181, "ZM"), 3, 2, {}, {"0 : Search HM", "1 : Search Index"});
  row(4, "ZR", "Automatic search after Reset");
  add(B::Check(1186, "ZR"), 4, 2);
  row(5, "HML", "Active Level");
  add(B::Radio(1188, "HML", 0, {0, 1}), 5, 2, "NPN");
  add(B::Radio(1187, "HML", 1, {0, 1}), 5, 3, "PNP");
  row(6, "HM", "Status");
  add(B::Lamp(1189, "HM"), 6, 2);
  grid->setColumnStretch(4, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addStretch();
  // Runs after the last control is added, so that the binder disables all of them.
  EnableControls(false);
}

void CKDV20SearchzeroPage::AttachParameters(CParameters* set, IKDV20Sheet* sheet) {
  CKDV20PageBase::AttachParameters(set, sheet);
  binder_->SetParameters(set);
}

void CKDV20SearchzeroPage::OnParameter(CParameter* parameter) {
  if (!parameter || binder_->Show(*parameter)) return;
  // The command list put a parameter on this page that the page does not know.
  platform::ShowMessage(parameter->GetName());
}

// Walks the whole set and shows just the parameters that the command list puts on this page;
// without a set the controls stay as they are.
void CKDV20SearchzeroPage::FillControls() {
  CParameters* set = Set();
  if (!set) return;
  for (CParameter* p = set->GetFirst(); p; p = set->GetNext(p))
    if (set->IsOnPage(p, kCommandPage)) OnParameter(p);
}

void CKDV20SearchzeroPage::EnableControls(bool enable) { binder_->Enable(enable, IsOnline()); }

// The poll comes after the base class has shown the set, so live values follow the ones just read.
// A page that is hidden or offline does not start it here.
void CKDV20SearchzeroPage::ShowTheSet() {
  CKDV20PageBase::ShowTheSet();
  if (IsActive() && IsOnline()) StartPoll();
}

