/*
 * Lets the user pick the serial port and its line settings and hands them to the bus. LoadFromBus
 * fills the controls from the bus, once at construction and again after a refused change; accept
 * reads them back and closes the dialog when the bus took the settings or the port was closed. The
 * ids in the port group are the port numbers themselves, with 0 for no port, so nothing has to
 * translate between button and port.
 */
#include "app/CComSetDlg.h"

#include <cstdint>
#include <cstdlib>

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/DialogButtons.h"
#include "app/FileNames.h"
#include "app/SelectByPrefix.h"
#include "link/CControllerBus.h"
#include "platform/IQuestions.h"

namespace {

constexpr int kPorts = 8;

QComboBox* AddList(QFormLayout& form, int id, const char* label, const QStringList& items) {
  auto* list = new QComboBox;
  list->setObjectName(QString("id%1").arg(id));
  list->addItems(items);
  // A combo box that gets items selects the first by itself; -1 leaves the choice to LoadFromBus.
  list->setCurrentIndex(-1);
  form.addRow(label, list);
  return list;
}

QRadioButton* AddRadio(QButtonGroup& group, const QString& text, const QString& name, int id) {
  auto* radio = new QRadioButton(text);
  radio->setObjectName(name);
  group.addButton(radio, id);
  return radio;
}

// atoi: the stop-bit items carry trailing blanks.
int Number(const QComboBox& list) { return std::atoi(Latin1Bytes(list.currentText()).c_str()); }

// Must agree with the items of the parity list and with the numbers accept derives from them: 0 is
// N, 1 is O, 2 is E. Other values give "?", which begins no item.
const char* ParityText(std::uint8_t parity) {
  switch (parity) {
    case 0: return "N";
    case 1: return "O";
    case 2: return "E";
    default: return "?";
  }
}

}  // namespace

CComSetDlg::CComSetDlg(CControllerBus* bus, QWidget* parent)
    : QDialog(parent), bus_(bus), port_(new QButtonGroup(this)), type_(new QButtonGroup(this)) {
  setWindowTitle("Serial communication port setup");

  auto* portBox = new QGroupBox("Port");
  auto* ports = new QGridLayout(portBox);
  ports->addWidget(AddRadio(*port_, "None", "port0", 0), 0, 0);
  // Two columns of four under "None": COM1 to COM4 fill rows 1 to 4 of column 0, and COM5 gets row
  // 1 + 4 % 4 = 1 and column 4 / 4 = 1.
  for (int n = 1; n <= kPorts; ++n)
    ports->addWidget(AddRadio(*port_, QString("COM%1").arg(n), QString("port%1").arg(n), n), 1 + (n - 1) % 4, (n - 1) / 4);

  auto* form = new QFormLayout;
  baud_ = AddList(*form, 1021, "Baudrate:", {"9600", "19200", "38400"});
  dataBits_ = AddList(*form, 1023, "Databit:", {"7", "8"});
  parity_ = AddList(*form, 1025, "Parity:", {"N", "O", "E"});
  stopBits_ = AddList(*form, 1026, "Stopbit:", {"1 ", "2  "});

  auto* typeBox = new QGroupBox("Communication type");
  auto* types = new QHBoxLayout(typeBox);
  types->addWidget(AddRadio(*type_, "RS232", "rs232", 0));
  types->addWidget(AddRadio(*type_, "RS485", "rs485", 1));
  type_->button(1)->setEnabled(false);

  auto* right = new QVBoxLayout;
  right->addLayout(form);
  right->addWidget(typeBox);
  right->addStretch();
  auto* top = new QHBoxLayout;
  top->addWidget(portBox);
  top->addLayout(right);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(OkCancelButtons(*this));
  LoadFromBus();
}

// The port group is the first control: it takes the focus at its checked port,
// so that Space on opening does not pick another port than the one in force.
void CComSetDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (QAbstractButton* port = port_->checkedButton()) port->setFocus(Qt::OtherFocusReason);
}

void CComSetDlg::LoadFromBus() {
  std::uint8_t port = 0, parity = 0, stopBits = 1, dataBits = 8;
  int baud = 9600;
  // On failure all five values are set again, so nothing a failed call may have written is shown:
  // no port, 9600 baud, no parity, 1 stop bit, 8 data bits.
  if (!bus_->GetPortSettings(port, baud, parity, stopBits, dataBits)) {
    port = 0;
    baud = 9600;
    parity = 0;
    stopBits = 1;
    dataBits = 8;
  }
  if (QAbstractButton* radio = port_->button(port)) radio->setChecked(true);
  type_->button(0)->setChecked(true);
  SelectByPrefix(*baud_, QString::asprintf("%i", baud));
  SelectByPrefix(*dataBits_, QString::asprintf("%i", dataBits));
  SelectByPrefix(*parity_, ParityText(parity));
  SelectByPrefix(*stopBits_, QString::asprintf("%i", stopBits));
}

void CComSetDlg::accept() {
  const int port = port_->checkedId();
  // "None" closes the port, and the other fields are not looked at.
  if (port == 0) {
    bus_->ClosePort();
    QDialog::accept();
    return;
  }
  const QString parityText = parity_->currentText();
  // The inverse of ParityText; a text that begins with neither E nor O, an empty one included,
  // counts as 0.
  const std::uint8_t parity = parityText.startsWith('E') ? 2 : parityText.startsWith('O') ? 1 : 0;
  if (bus_->ChangePortSettings(static_cast<std::uint8_t>(port), Number(*baud_), parity,
                               static_cast<std::uint8_t>(Number(*stopBits_)),
                               static_cast<std::uint8_t>(Number(*dataBits_)))) {
    QDialog::accept();
    return;
  }
  platform::ShowMessage("Error changing Port-settings...\r\nReverting to previous settings");
  LoadFromBus();
}
