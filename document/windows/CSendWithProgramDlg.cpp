/*
 * Asks which register groups and settings go with a transfer, using public int members as both
 * input and output. The constructor only builds the widgets; setVisible copies the members into
 * them when the dialog opens, and accept copies the ticks back. Members set after opening are
 * therefore not shown.
 */
#include "document/windows/CSendWithProgramDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/DialogButtons.h"

namespace {

// A disabled box still shows its tick, and accept reads it back like an enabled one.
void Show(QCheckBox* box, int checked, int enabled) {
  box->setChecked(checked != 0);
  box->setEnabled(enabled != 0);
}

}  // namespace

CSendWithProgramDlg::CSendWithProgramDlg(QWidget* parent)
    : QDialog(parent), group_(new QGroupBox), setup_(new QCheckBox(QStringLiteral("Parameter setup"))),
      userRegisters_(new QCheckBox), xRegisters_(new QCheckBox(QStringLiteral("X-registers"))) {
  setup_->setObjectName(QStringLiteral("id1169"));
  userRegisters_->setObjectName(QStringLiteral("id1170"));
  xRegisters_->setObjectName(QStringLiteral("id1443"));
  auto* boxes = new QVBoxLayout(group_);
  boxes->addWidget(setup_);
  boxes->addWidget(userRegisters_);
  boxes->addWidget(xRegisters_);

  QDialogButtonBox* buttons = OkCancelButtons(*this);
  QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
  ok->setText(QStringLiteral("Ok"));
  ok->setObjectName(QStringLiteral("id6"));
  SetDefaultButton(*this, *ok);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group_);
  layout->addWidget(buttons);
}

void CSendWithProgramDlg::setVisible(bool visible) {
  // Only the step from hidden to shown fills the widgets. Showing an open dialog again would
  // otherwise overwrite the user's ticks with the members.
  if (!visible || isVisible()) {
    QDialog::setVisible(visible);
    return;
  }
  const QString verb = m_Sending != 0 ? QStringLiteral("Send") : QStringLiteral("Get");
  setWindowTitle(verb + (m_WithProgram != 0 ? QStringLiteral(" With Program") : QStringLiteral(" With Parameters")));
  group_->setTitle(QStringLiteral("Select what to %1").arg(verb));
  // The highest index is included: 99 gives "R0 - R99".
  userRegisters_->setText(QStringLiteral("User-registers (R0 - R%1)").arg(m_HighestUserRegister));
  Show(setup_, m_Setup, m_SetupEnabled);
  Show(userRegisters_, m_UserRegisters, m_UserRegistersEnabled);
  Show(xRegisters_, m_XRegisters, m_XRegistersEnabled);
  QDialog::setVisible(true);
}

// Runs on OK only, so after Cancel the members keep the values the caller gave them.
void CSendWithProgramDlg::accept() {
  m_Setup = setup_->isChecked() ? 1 : 0;
  m_UserRegisters = userRegisters_->isChecked() ? 1 : 0;
  m_XRegisters = xRegisters_->isChecked() ? 1 : 0;
  QDialog::accept();
}
