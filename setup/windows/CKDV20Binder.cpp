/*
 * Connects page controls to named parameters in both directions. Add makes a control and stores it
 * with its binding as an entry; Show and Blank fill the entries by parameter name, and the
 * handlers Clicked, Selected, Edited and Stepped carry user input back. Each handler looks the
 * parameter up anew in the current set, asks the accepting callback, writes the value and then
 * calls the changed callback. Input that a parameter or binding refuses is replaced on screen by
 * the value in the set.
 */
#include "setup/windows/CKDV20Binder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include "app/COnlineEdit.h"
#include "app/FileNames.h"
#include "app/RefusedNumber.h"
#include "parameters/CParameter.h"
#include "parameters/CParameters.h"

using Kind = CParameterBinding::Kind;

CKDV20Binder::CKDV20Binder(QWidget* page, std::function<bool()> accepting, std::function<void(CParameter*)> changed)
    : QObject(page), page_(page), accepting_(std::move(accepting)), changed_(std::move(changed)) {}

void CKDV20Binder::SetParameters(CParameters* set) {
  set_ = set;
  for (const Entry& e : entries_) {
    // Without a set, or when the set lacks the name, Find gives null and the edit loses the
    // parameter it had.
    if (auto* edit = qobject_cast<COnlineEdit*>(e.control)) edit->SetParameter(Find(e));
  }
}

namespace {

QAbstractButton* MakeButton(Kind kind, const QString& text, QWidget* page) {
  if (kind == Kind::Radio || kind == Kind::Lamp || kind == Kind::BitLamp) {
    // The page sets the ticks itself.
    auto* radio = new QRadioButton(text, page);
    // Qt makes radio buttons with the same parent exclusive by default, so groups for different
    // parameters on one page would clear each other's ticks.
    radio->setAutoExclusive(false);
    return radio;
  }
  if (kind == Kind::ToggleBit) {
    auto* button = new QPushButton(text, page);
    button->setCheckable(true);
    return button;
  }
  return new QCheckBox(text, page);
}

}  // namespace

QWidget* CKDV20Binder::Add(const CParameterBinding& binding, const QString& text, const QStringList& items) {
  QWidget* control = nullptr;
  // The handlers keep the index and not a reference, because entries_ may reallocate as more
  // controls are added. Entries must therefore never be removed or reordered.
  const std::size_t at = entries_.size();
  if (binding.GetKind() == Kind::Edit) {
    auto* edit = new COnlineEdit(page_);
    connect(edit, &QLineEdit::editingFinished, this, [this, at] { Edited(entries_[at]); });
    control = edit;
  } else if (binding.GetKind() == Kind::List) {
    auto* list = new QComboBox(page_);
    list->addItems(items);
    // Activated comes only from the user's choice, so setting the index from ShowEntry does not
    // write back into the set.
    connect(list, &QComboBox::activated, this, [this, at](int index) { Selected(entries_[at], index); });
    control = list;
  } else {
    QAbstractButton* button = MakeButton(binding.GetKind(), text, page_);
    connect(button, &QAbstractButton::clicked, this, [this, at] { Clicked(entries_[at]); });
    control = button;
  }
  control->setObjectName(QString("id%1").arg(binding.Id()));
  entries_.push_back({binding, control});
  return control;
}

void CKDV20Binder::AddEditRows(QGridLayout& grid, int firstRow, const std::vector<EditRow>& rows) {
  int r = firstRow;
  for (const EditRow& row : rows) {
    grid.addWidget(new QLabel(row.label, grid.parentWidget()), r, 0);
    grid.addWidget(Add(CParameterBinding::Edit(row.edit, row.name)), r, 1);
    // The edit has to be added first: AddSpinner searches the entries for its id and returns null
    // if it is not there.
    grid.addWidget(AddSpinner(row.spinner, row.edit), r, 2);
    ++r;
  }
}

std::vector<QWidget*> CKDV20Binder::AddRadios(const std::string& name, const std::vector<RadioItem>& radios) {
  // Each button gets the full value list and its own position in it. For three radios the list is
  // 0, 1, 2, and the last button is added while buttons holds two, so its position is 2.
  std::vector<int> values;
  for (std::size_t i = 0; i < radios.size(); ++i) values.push_back(static_cast<int>(i));
  std::vector<QWidget*> buttons;
  for (const RadioItem& radio : radios)
    buttons.push_back(
        Add(CParameterBinding::Radio(radio.id, name, static_cast<int>(buttons.size()), values), radio.text));
  return buttons;
}

QWidget* CKDV20Binder::Control(int id) const {
  for (const Entry& e : entries_)
    if (e.binding.Id() == id) return e.control;
  return nullptr;
}

QWidget* CKDV20Binder::AddSpinner(int spinnerId, int editId) {
  for (std::size_t at = 0; at < entries_.size(); ++at) {
    if (entries_[at].binding.Id() != editId) continue;
    return AddSpinner(spinnerId, [this, at](bool up) { Stepped(entries_[at], up); });
  }
  return nullptr;
}

QWidget* CKDV20Binder::AddSpinner(int spinnerId, std::function<void(bool up)> stepped) {
  // Only the arrows count; the thumb stays in the middle.
  auto* spinner = new QScrollBar(Qt::Vertical, page_);
  spinner->setObjectName(QString("id%1").arg(spinnerId));
  spinner->setRange(0, 2);
  spinner->setValue(1);
  spinner->setFixedHeight(2 * spinner->sizeHint().width());
  // At 1 in the range 0 to 2 the slider has room both ways, so either arrow triggers an action.
  // The subtracting step is the upper arrow and passes true. Putting the position back to 1 before
  // Qt adopts it keeps the value in the middle for the next press.
  connect(spinner, &QAbstractSlider::actionTriggered, this, [spinner, stepped = std::move(stepped)](int action) {
    if (action == QAbstractSlider::SliderSingleStepSub || action == QAbstractSlider::SliderSingleStepAdd)
      stepped(action == QAbstractSlider::SliderSingleStepSub);
    spinner->setSliderPosition(1);
  });
  spinners_.push_back(spinner);
  return spinner;
}

CParameter* CKDV20Binder::Find(const Entry& entry) const { return set_ ? set_->Find(entry.binding.Name()) : nullptr; }

// The search goes on after a match, since several controls can share one parameter, as the buttons
// of a radio group do.
bool CKDV20Binder::Show(const CParameter& parameter) {
  bool shown = false;
  for (const Entry& e : entries_) {
    if (e.binding.Name() != parameter.GetName()) continue;
    ShowEntry(e, parameter);
    shown = true;
  }
  return shown;
}

bool CKDV20Binder::Blank(const CParameter& parameter) {
  bool blanked = false;
  for (const Entry& e : entries_) {
    if (e.binding.Name() != parameter.GetName()) continue;
    if (auto* edit = qobject_cast<COnlineEdit*>(e.control)) {
      edit->ShowNone();
    } else if (auto* list = qobject_cast<QComboBox*>(e.control)) {
      list->setCurrentIndex(-1);
    } else if (auto* button = qobject_cast<QAbstractButton*>(e.control)) {
      button->setChecked(false);
    }
    blanked = true;
  }
  return blanked;
}

void CKDV20Binder::ShowEntry(const Entry& entry, const CParameter& parameter) {
  if (auto* edit = qobject_cast<COnlineEdit*>(entry.control)) {
    edit->SetText(parameter.GetText());
  } else if (auto* list = qobject_cast<QComboBox*>(entry.control)) {
    list->setCurrentIndex(entry.binding.Shown(parameter.GetInt()));
  } else if (auto* button = qobject_cast<QAbstractButton*>(entry.control)) {
    button->setChecked(entry.binding.Shown(parameter.GetInt()) != 0);
  }
}

void CKDV20Binder::Restore(const Entry& entry) {
  // Show refreshes all controls bound to the parameter, not just this one, so the other buttons of
  // a radio group come right too.
  if (CParameter* p = Find(entry)) Show(*p);
}

void CKDV20Binder::Enable(bool enable, bool online) {
  for (const Entry& e : entries_) {
    const Kind kind = e.binding.GetKind();
    if (kind == Kind::ToggleBit) continue;
    e.control->setEnabled(e.binding.IsLamp() ? enable && online : enable);
  }
  for (QWidget* spinner : spinners_) spinner->setEnabled(enable);
}

void CKDV20Binder::Clicked(const Entry& entry) {
  CParameter* p = Find(entry);
  const auto* button = qobject_cast<QAbstractButton*>(entry.control);
  // The button has already changed its tick when the click arrives. Written combines that tick
  // with the parameter's present value, and an empty result means the click does not count, so the
  // old state has to be shown again.
  const std::optional<int> value =
      p && accepting_() ? entry.binding.Written(p->GetInt(), button->isChecked() ? 1 : 0) : std::nullopt;
  if (!value) {
    Restore(entry);
    return;
  }
  p->SetInt(*value);
  // With automatic exclusion off, this is what unticks the other radios of the group.
  Show(*p);
  changed_(p);
}

void CKDV20Binder::Selected(const Entry& entry, int index) {
  CParameter* p = Find(entry);
  if (!p || !accepting_() || index < 0) {
    Restore(entry);
    return;
  }
  p->SetInt(*entry.binding.Written(p->GetInt(), index));
  changed_(p);
}

void CKDV20Binder::Edited(const Entry& entry) {
  auto* edit = qobject_cast<COnlineEdit*>(entry.control);
  if (!edit->isModified()) return;
  // Return and the loss of focus both end an edit. Clearing the flag at once keeps the second
  // signal, or a focus change caused by the refusal message, from handling the same text again.
  edit->setModified(false);
  CParameter* p = Find(entry);
  if (!p || !accepting_()) return;
  const std::string typed = Latin1Bytes(edit->text());
  if (!p->SetFromText(typed)) {
    // A value the parameter cannot hold: the field shows the one kept.
    Restore(entry);
    refusednumber::Say(*p, 0, typed);
    return;
  }
  changed_(p);
}

void CKDV20Binder::Stepped(const Entry& entry, bool up) {
  auto* edit = qobject_cast<COnlineEdit*>(entry.control);
  CParameter* p = Find(entry);
  if (!edit || !p || !accepting_()) return;
  // The text on screen is stored before the step. If the set holds 5 and the user has typed 12
  // without leaving the field, the step starts from 12.
  const std::string typed = edit->GetText();
  if (!p->SetFromText(typed)) {
    Restore(entry);
    refusednumber::Say(*p, 0, typed);
    return;
  }
  p->Step(up);
  edit->SetText(p->GetText());
  changed_(p);
}
