/*
 * Lets the user pick the gear factor with five radio buttons or leave it to automatic calculation.
 * The buttons, kFactors and IndexOf share one order, in which button i stands for 16 << i. The
 * values passed in are replaced only in accept, so after Cancel the getters still return them.
 */
#include "tuning/windows/CAdvancedTuneDlg.h"

#include <algorithm>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/DialogButtons.h"

namespace {

struct Factor {
  int id;
  const char* text;
};

constexpr Factor kFactors[] = {{1135, "16"}, {1136, "32"}, {1005, "64"}, {1006, "128"}, {1007, "256"}};

}  // namespace

// Rounds down to a factor on offer: 100 / 16 is 6, halved to 3 and 1, so index 2 (64). Anything
// below 32 gives 0, and large values stop at 4.
int CAdvancedTuneDlg::IndexOf(int vfactor) {
  int rest = vfactor / 16;
  int index = 0;
  while (rest > 1) {
    rest /= 2;
    ++index;
  }
  return std::min(index, 4);
}

CAdvancedTuneDlg::CAdvancedTuneDlg(int vfactor, bool automatic, QWidget* parent)
    : QDialog(parent), vfactor_(vfactor), automatic_(automatic) {
  setWindowTitle("Advanced Settings");
  auto* layout = new QVBoxLayout(this);
  group_ = new QGroupBox("VFACTOR", this);
  group_->setObjectName("id1134");
  auto* row = new QHBoxLayout(group_);
  for (std::size_t i = 0; i < radios_.size(); ++i) {
    radios_[i] = new QRadioButton(kFactors[i].text, group_);
    radios_[i]->setObjectName(QString("id%1").arg(kFactors[i].id));
    row->addWidget(radios_[i]);
  }
  radios_[static_cast<std::size_t>(IndexOf(vfactor))]->setChecked(true);
  layout->addWidget(group_);
  auto_ = new QCheckBox("Automatic calculation of filter gear factor.", this);
  auto_->setObjectName("id1133");
  auto_->setChecked(automatic);
  connect(auto_, &QCheckBox::clicked, this, &CAdvancedTuneDlg::ApplyAutomatic);
  layout->addWidget(auto_);
  layout->addWidget(OkCancelButtons(*this));
  // setChecked does not emit clicked, so the starting state must be applied here.
  ApplyAutomatic();
}

void CAdvancedTuneDlg::ApplyAutomatic() {
  const bool byHand = !auto_->isChecked();
  group_->setEnabled(byHand);
  for (QRadioButton* radio : radios_) radio->setEnabled(byHand);
}

void CAdvancedTuneDlg::accept() {
  automatic_ = auto_->isChecked();
  // The radio is stored even with the automatic choice on, so a factor of 100 comes back from OK
  // as 64.
  for (std::size_t i = 0; i < radios_.size(); ++i)
    if (radios_[i]->isChecked()) vfactor_ = 16 << i;
  QDialog::accept();
}
