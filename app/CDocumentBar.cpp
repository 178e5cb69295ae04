/*
 * Gathers the controller's family, checksum and address and the document's commands in one side
 * bar, and reports what the user does as signals. The address lives in two linked controls, an
 * edit for the number and a spin box reduced to its arrows, and a change in one is carried to the
 * other. The Show methods set the controls without emitting the bar's signals, so a caller can
 * mirror its state here without hearing itself.
 */
#include "app/CDocumentBar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/CSingleLineEdit.h"
#include "app/SelectByPrefix.h"

CDocumentBar::CDocumentBar(QWidget* parent) : QToolBar("Document Bar", parent) {
  setObjectName("id130");
  setAllowedAreas(Qt::LeftToolBarArea | Qt::RightToolBarArea);
  setFloatable(false);

  auto* box = new QWidget(this);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addWidget(new QLabel("Document Setup", box));

  layout->addWidget(new QLabel("Family", box));
  family_ = new QComboBox(box);
  family_->setObjectName("id1387");
  family_->addItems({"KDV2xx", "TQW35x", "TQN3x", "Unsupported"});
  layout->addWidget(family_);

  checksum_ = new QCheckBox("Checksum", box);
  checksum_->setObjectName("id1006");
  layout->addWidget(checksum_);
  connect(checksum_, &QCheckBox::clicked, this, &CDocumentBar::checksumClicked);

  layout->addWidget(new QLabel("Address", box));
  auto* row = new QHBoxLayout;
  address_ = new CSingleLineEdit(box);
  address_->setObjectName("id1005");
  // Digits only, or nothing. Five digits reach past 255, so the edit can hold a number the spin
  // box cannot.
  address_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), address_));
  address_->setMaxLength(5);
  row->addWidget(address_);
  spin_ = new QSpinBox(box);
  spin_->setObjectName("id1389");
  spin_->setRange(0, 255);
  // One step up from 255 gives 0, and one step down from 0 gives 255.
  spin_->setWrapping(true);
  spin_->setSingleStep(1);
  // Only its arrows show; the number is the edit's.
  spin_->setFixedWidth(spin_->sizeHint().height());
  spin_->setStyleSheet("QSpinBox { color: transparent; selection-color: transparent; }");
  row->addWidget(spin_);
  layout->addLayout(row);
  // Without the block the spin box would write back while the user types: 300 sets it to 255, and
  // its signal would replace the typed text. addressEdited still carries "300". An empty text
  // counts as 0 for the spin box.
  connect(address_, &QLineEdit::textChanged, this, [this](const QString& text) {
    const QSignalBlocker block(spin_);
    spin_->setValue(std::min(text.toInt(), 255));
    emit addressEdited(text);
  });
  // The arrows work through the edit, whose textChanged then emits addressEdited for them too.
  connect(spin_, &QSpinBox::valueChanged, this, [this](int value) { address_->setText(QString::number(value)); });

  auto* buttons = new QGridLayout;
  const struct {
    int id;
    const char* text;
    bool checkable;
  } kButtons[] = {{1000, "Run/Go", false},       {1001, "Kill", false},     {1002, "Parms", false},
                  {1003, "Send", false},         {1004, "Get Program", false}, {32856, "Trace", true},
                  {32858, "Reset", false},       {32903, "Compare", false}};
  int n = 0;
  for (const auto& b : kButtons) {
    // Two buttons to a row: the fifth, with n = 4, lands in row 2, column 0.
    buttons->addWidget(AddButton(box, b.id, b.text, b.checkable), n / 2, n % 2);
    ++n;
  }
  layout->addLayout(buttons);
  layout->addStretch();
  addWidget(box);
}

QPushButton* CDocumentBar::AddButton(QWidget* box, int id, const QString& text, bool checkable) {
  auto* button = new QPushButton(text, box);
  button->setObjectName(QString("id%1").arg(id));
  button->setCheckable(checkable);
  // The active document takes these commands; without one they rest.
  button->setEnabled(false);
  connect(button, &QPushButton::clicked, this, [this, id] { emit commandClicked(id); });
  buttons_[id] = button;
  return button;
}

void CDocumentBar::ShowCommand(int id, bool enabled, bool checked, const QString& text) {
  const auto it = buttons_.find(id);
  if (it == buttons_.end()) return;
  QPushButton* button = it->second;
  button->setEnabled(enabled);
  // setChecked does not emit clicked, so showing a state does not send the command again.
  if (button->isCheckable()) button->setChecked(checked);
  // An empty text keeps the present caption. An "&" left in would turn into an access key on the
  // button.
  if (!text.isEmpty()) button->setText(QString(text).remove('&'));
}

void CDocumentBar::ShowAddress(int address) {
  // Both controls are blocked, as a change in either would otherwise end in addressEdited.
  const QSignalBlocker block(address_);
  const QSignalBlocker blockSpin(spin_);
  address_->setText(QString::asprintf("%i", address));
  spin_->setValue(address);
}

void CDocumentBar::ShowChecksum(bool on) { checksum_->setChecked(on); }

void CDocumentBar::SelectFamily(const QString& family) {
  // Index 1 is "TQW35x" in the order the constructor adds the families; the two must change
  // together.
  if (!SelectByPrefix(*family_, family)) family_->setCurrentIndex(1);
}
