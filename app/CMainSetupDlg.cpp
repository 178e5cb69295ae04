/*
 * Lets the user edit the controller's address and family and writes both to the settings on OK.
 * The line edit holds the address; the spin box beside it only supplies arrows, and the two
 * connections made in the constructor pass a change in one on to the other. AddressFromText turns
 * the text into a number both for that mirroring and for storing.
 */
#include "app/CMainSetupDlg.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/CFrameSettings.h"
#include "app/CSingleLineEdit.h"
#include "app/DialogButtons.h"
#include "app/FileNames.h"
#include "app/SelectByPrefix.h"

CMainSetupDlg::CMainSetupDlg(CFrameSettings& settings, QWidget* parent)
    : QDialog(parent), settings_(settings), address_(new CSingleLineEdit), spin_(new QSpinBox), family_(new QComboBox) {
  setWindowTitle("Main Setup");

  address_->setObjectName("id1005");
  address_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), address_));
  spin_->setObjectName("id1389");
  spin_->setRange(0, 255);
  spin_->setSingleStep(1);
  // Only its arrows show; the number is the edit's.
  spin_->setFixedWidth(spin_->sizeHint().height());
  spin_->setStyleSheet("QSpinBox { color: transparent; selection-color: transparent; }");
  // Blocked, or the spin box would write its own number back while the user types: "007" would
  // turn into "7", and a cleared edit into "0".
  connect(address_, &QLineEdit::textChanged, this, [this](const QString& text) {
    const QSignalBlocker block(spin_);
    spin_->setValue(AddressFromText(text));
  });
  connect(spin_, &QSpinBox::valueChanged, this, [this](int value) { address_->setText(QString::number(value)); });
  auto* addressRow = new QHBoxLayout;
  addressRow->setSpacing(0);
  addressRow->addWidget(address_);
  addressRow->addWidget(spin_);

  family_->setObjectName("id1168");
  family_->addItems({"KDV2xx", "TQW35x", "TQN3x"});
  family_->setCurrentIndex(-1);
  auto* checksum = new QCheckBox("Checksum");
  checksum->setObjectName("id1009");
  checksum->setEnabled(false);

  auto* form = new QFormLayout;
  form->addRow("Address", addressRow);
  form->addRow("Controller Type", family_);
  form->addRow(checksum);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(OkCancelButtons(*this));

  // Set after the connections are made, so that the spin box takes up the stored address too.
  address_->setText(QString::asprintf("%i", settings_.GetControllerAddress()));
  SelectByPrefix(*family_, Latin1Text(settings_.GetControllerFamily()));
}

// Reads digits up to the first other character; empty text gives 0. The cap at 256 in each round
// keeps a long entry from overflowing: "3000" runs through 3, 30, 256, 256 and returns 255.
int CMainSetupDlg::AddressFromText(const QString& text) {
  int value = 0;
  for (const QChar c : text) {
    if (!c.isDigit()) break;
    value = std::min(value * 10 + c.digitValue(), 256);
  }
  return std::min(value, 255);
}

void CMainSetupDlg::accept() {
  settings_.SetControllerAddress(static_cast<std::uint8_t>(AddressFromText(address_->text())));
  settings_.SetControllerFamily(Latin1Bytes(family_->currentText()));
  QDialog::accept();
}
