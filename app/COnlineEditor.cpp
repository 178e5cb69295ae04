/*
 * Runs a modeless window with a terminal to one controller on the bus, chosen by the address box.
 * A new address, whether typed, stepped or set by SetAddress, ends in OnAddressEdited, which
 * limits it, copies it to the spin box and the terminal, and has RefreshController read names,
 * checksum mode and abilities from the bus. The buttons act on whatever Address returns at the
 * time of the click. There is no Qt layout: ArrangeControls places every control by hand at each
 * resize.
 */
#include "app/COnlineEditor.h"

#include <algorithm>

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSpinBox>

#include "app/CFileDropTarget.h"
#include "app/CMainFrame.h"
#include "app/CSingleLineEdit.h"
#include "app/CTermEdit.h"
#include "app/FileNames.h"
#include "link/CControllerBus.h"

namespace {

// Pixels between neighbouring controls and to the window's edge. The 35, 14 and 21 in
// ArrangeControls are five, two and three of these gaps, so they have to change along with it.
constexpr int kGap = 7;

QString Named(const std::string& text) {
  return text.empty() ? QString("Unknown") : Latin1Text(text);
}

template <typename W>
W* Identified(W* widget, int id) {
  widget->setObjectName(QString("id%1").arg(id));
  return widget;
}

}  // namespace

COnlineEditor::COnlineEditor(CControllerBus* bus, CMainFrame* frame)
    : QDialog(frame, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      bus_(bus),
      frame_(frame) {
  setObjectName("id162");
  setWindowTitle("Online editor");
  CFileDropTarget::Install(*this);
  setModal(false);
  setSizeGripEnabled(true);
  setMinimumSize(kMinWidth, kMinHeight);
  CreateControls();
  resize(600, 400);
  // A window not yet shown gets its resize event only later, so the controls are placed here once.
  ArrangeControls();
}

// The terminal goes with the window; its operation with it.
COnlineEditor::~COnlineEditor() = default;

QPushButton* COnlineEditor::AddButton(int id, const QString& text) {
  auto* button = Identified(new QPushButton(text, this), id);
  // Enter belongs to the terminal; only a click or Space presses a button.
  button->setAutoDefault(false);
  return button;
}

// Signals are connected last, so filling in the controls triggers no handler. The names stay
// "Unknown" and the buttons keep their first state until SetAddress or RefreshController asks the
// bus.
void COnlineEditor::CreateControls() {
  checksum_ = Identified(new QCheckBox("Checksum", this), 1009);
  addressLabel_ = Identified(new QLabel("&Address", this), 1542);
  address_ = Identified(new CSingleLineEdit("0", this), 1386);
  address_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), address_));
  address_->setMaxLength(3);
  addressLabel_->setBuddy(address_);
  spin_ = Identified(new QSpinBox(this), 1385);
  spin_->setRange(0, 255);
  spin_->setSingleStep(1);
  // One step up from 255 gives 0, and one down from 0 gives 255.
  spin_->setWrapping(true);
  // Only its arrows show; the number is the box's.
  spin_->setStyleSheet("QSpinBox { color: transparent; selection-color: transparent; }");
  spin_->setFocusPolicy(Qt::NoFocus);
  familyLabel_ = Identified(new QLabel("Family:", this), 1543);
  family_ = Identified(new QLabel("Unknown", this), 1389);
  typeLabel_ = Identified(new QLabel("Type:", this), 1544);
  model_ = Identified(new QLabel("Unknown", this), 1388);

  terminal_ = Identified(new CTermEdit(bus_, this), 1019);
  QFont font("Courier New");
  font.setPixelSize(13);
  font.setWeight(QFont::Normal);
  font.setFixedPitch(true);
  font.setStyleHint(QFont::TypeWriter);
  terminal_->setFont(font);
  terminal_->SetAddress(0);

  halt_ = AddButton(1022, "Kill/Halt");
  setup_ = AddButton(1018, "Parameter &Setup");
  setup_->setCheckable(true);
  clear_ = AddButton(1011, "&Clear");
  close_ = AddButton(8, "Cl&ose");

  // Every control keeps the size it is made with, as tall as the address
  // box; the layout only moves them.
  const QFontMetrics metrics(address_->font());
  const int boxHeight = address_->sizeHint().height();
  checksum_->resize(checksum_->sizeHint().width(), boxHeight);
  for (QLabel* label : {addressLabel_, familyLabel_, typeLabel_}) label->resize(label->sizeHint().width(), boxHeight);
  // Wide enough for eight of the letter M, whatever the name, so a new name does not shift the
  // row.
  for (QLabel* label : {family_, model_}) label->resize(metrics.horizontalAdvance("MMMMMMMM"), boxHeight);
  address_->resize(metrics.horizontalAdvance("0000") + 12, boxHeight);
  spin_->resize(boxHeight * 3 / 4, boxHeight);
  for (QPushButton* button : {halt_, setup_, clear_, close_}) button->resize(button->sizeHint());

  address_->installEventFilter(this);
  // textEdited comes only from the user's typing, not from setText; code that sets the text
  // therefore calls OnAddressEdited itself, and the handler does not start itself again when it
  // corrects the text.
  connect(address_, &QLineEdit::textEdited, this, &COnlineEditor::OnAddressEdited);
  connect(spin_, &QSpinBox::valueChanged, this, [this](int value) {
    address_->setText(QString::number(value));
    OnAddressEdited();
  });
  // clicked, not toggled: RefreshController's setChecked must only show the mode, not send it back
  // to the bus.
  connect(checksum_, &QCheckBox::clicked, this, &COnlineEditor::OnChecksum);
  connect(setup_, &QPushButton::clicked, this, &COnlineEditor::OnSetup);
  connect(halt_, &QPushButton::clicked, this, &COnlineEditor::OnHalt);
  connect(clear_, &QPushButton::clicked, this, &COnlineEditor::OnClear);
  connect(close_, &QPushButton::clicked, this, &QDialog::accept);
}

// Empty text reads as 0.
std::uint8_t COnlineEditor::Address() const {
  // An address above 255 would reach another drive once cut to a byte.
  return static_cast<std::uint8_t>(std::clamp(address_->text().toInt(), 0, 255));
}

void COnlineEditor::SetAddress(std::uint8_t address) {
  address_->setText(QString::asprintf("%i", address));
  OnAddressEdited();
}

// Typing "300" puts "255" in the box, and that number goes to the spin box and the terminal.
void COnlineEditor::OnAddressEdited() {
  if (address_->text().toInt() > 255) address_->setText("255");
  const std::uint8_t address = Address();
  {
    // Unblocked, the spin box would rewrite the text being typed, "007" to "7", and run this
    // handler a second time.
    const QSignalBlocker block(spin_);
    spin_->setValue(address);
  }
  terminal_->SetAddress(address);
  RefreshController();
}

void COnlineEditor::RefreshController() {
  const std::uint8_t address = Address();
  model_->setText(Named(bus_->GetModel(address)));
  family_->setText(Named(bus_->GetFamily(address)));
  checksum_->setChecked(bus_->GetChecksumMode(address));
  UpdateButtons();
}

// Offers only what the bus reports for the current address. Parameter setup also needs a frame
// that can build the sheet and a controller known at that address.
void COnlineEditor::UpdateButtons() {
  const std::uint8_t address = Address();
  checksum_->setEnabled(bus_->SupportsChecksum(address));
  setup_->setEnabled(frame_ && frame_->HasParameterSheetFactory() && bus_->HasController(address) &&
                     bus_->SupportsParameterSetup(address));
  halt_->setEnabled(bus_->SupportsHalt(address));
  halt_->setText(bus_->GetHaltName(address) == "Halt" ? "&Halt" : "&Kill");
}

void COnlineEditor::OnChecksum() {
  bus_->SetChecksumMode(Address(), checksum_->isChecked(), nullptr);
  terminal_->setFocus();
}

void COnlineEditor::OnSetup() {
  terminal_->setFocus();
  if (!frame_) return;
  // The click has already flipped the checkable button, whether or not a sheet opened or closed;
  // UpdateCommands puts it right.
  frame_->ToggleParameterSheet(Address(), 0);
  // The frame keeps the button pressed in exactly while a sheet is open.
  frame_->UpdateCommands();
}

void COnlineEditor::OnHalt() {
  bus_->Halt(Address(), nullptr);
  terminal_->setFocus();
}

void COnlineEditor::OnClear() {
  terminal_->selectAll();
  // textCursor returns a copy, but it carries the selection just made and its edits reach the
  // document.
  terminal_->textCursor().removeSelectedText();
  terminal_->setFocus();
}

void COnlineEditor::keyPressEvent(QKeyEvent* event) {
  // QDialog would press a default button on Enter; here the key ends without effect. Other keys,
  // Escape among them, keep their dialog meaning.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return;
  QDialog::keyPressEvent(event);
}

bool COnlineEditor::eventFilter(QObject* watched, QEvent* event) {
  // The arrow keys in the address box step it as the spin button does.
  if (watched == address_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
      // The spin box's valueChanged carries the step on to the text and OnAddressEdited, so the
      // arrow keys wrap around as well.
      spin_->stepBy(key == Qt::Key_Up ? 1 : -1);
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void COnlineEditor::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  ArrangeControls();
}

// Qt also sends show and hide events when the window system restores or minimises the window, so
// visibilityChanged can come without a call to show or hide.
void COnlineEditor::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  emit visibilityChanged(true);
}

void COnlineEditor::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  emit visibilityChanged(false);
}

void COnlineEditor::ArrangeControls() {
  // Nothing can be placed before CreateControls has made the buttons.
  if (!halt_) return;
  const int w = width();
  const int h = height();
  // Four buttons and five gaps fill the width: at 600 each button gets 565 / 4 = 141, and they
  // start at 7, 155, 303 and 451.
  const int buttonWidth = (w - 35) / 4;
  const int buttonHeight = halt_->height();
  const int buttonTop = h - kGap - buttonHeight;
  int x = kGap;
  for (QPushButton* button : {halt_, setup_, clear_, close_}) {
    button->setGeometry(x, buttonTop, buttonWidth, buttonHeight);
    x += buttonWidth + kGap;
  }

  int sum = 0;
  for (QWidget* c : std::initializer_list<QWidget*>{checksum_, addressLabel_, address_, spin_, familyLabel_, family_,
                                                    typeLabel_, model_})
    sum += c->width();
  // What the controls, both edges and the three gaps between a label and its value leave free is
  // split evenly before the address, family and type groups. With a width of 600 and a sum of 430
  // that is 135 / 3 = 45.
  const int g = (w - 14 - sum - 21) / 3;
  checksum_->move(kGap, kGap);
  // QRect::right is the last pixel inside the rectangle, hence the + 1 here and below.
  addressLabel_->move(checksum_->geometry().right() + 1 + g, kGap);
  address_->move(addressLabel_->geometry().right() + 1 + kGap, kGap);
  const int boxRight = address_->x() + address_->width();
  // Overlaps the address box by two pixels, so the two look like one control; the family label is
  // placed as if they did not overlap.
  spin_->move(boxRight - 2, kGap);
  familyLabel_->move(boxRight + spin_->width() + g, kGap);
  family_->move(familyLabel_->geometry().right() + 1 + kGap, kGap);
  typeLabel_->move(family_->geometry().right() + 1 + g, kGap);
  model_->move(typeLabel_->geometry().right() + 1 + kGap, kGap);

  const int termTop = address_->y() + address_->height() + kGap;
  // The terminal takes the height left between the two rows: with a window of 400 and rows 24 high
  // it starts at 38 and gets 369 - 7 - 38 = 324.
  terminal_->setGeometry(kGap, termTop, w - 2 * kGap, buttonTop - kGap - termTop);
  update();
}
