/*
 * Edits program flow options through check boxes and a pair of radio buttons. options_ is the
 * working set and given_ the set last received, which reject brings back. Read copies the controls
 * into options_ and Write copies options_ to the controls; rules_ is called in between, so a
 * changed value reaches the screen only with the next Write.
 */
#include "document/windows/CProgFlowDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/DialogButtons.h"

namespace {

using Index = ProgramFlowOptions::Index;

QString IdName(int id) { return QStringLiteral("id%1").arg(id); }

QGroupBox* Group(const char* title, std::initializer_list<QWidget*> children) {
  auto* group = new QGroupBox(QString::fromLatin1(title));
  auto* layout = new QVBoxLayout(group);
  for (QWidget* child : children) layout->addWidget(child);
  // Keeps the boxes at the top when a neighbouring group holds more of them.
  layout->addStretch();
  return group;
}

}  // namespace

CProgFlowDlg::CProgFlowDlg(QWidget* parent)
    : QDialog(parent), disable_(new QRadioButton(QStringLiteral("Disable"))),
      enable_(new QRadioButton(QStringLiteral("Enable"))) {
  setWindowTitle(QStringLiteral("Program Flow"));
  auto* text = new QLabel(QStringLiteral(
      "After the Program have been sent, certain actions can take place.\nSelect one or more of the following options.\n"));
  text->setWordWrap(true);

  auto* send = Group("1. Send with program", {MakeBox(Index::kSendSetup, 1363, "Set-up parameters"),
                                               MakeBox(Index::kSendXRegisters, 1364, "Registers (X0-X63)"),
                                               MakeBox(Index::kSendUserRegisters, 1371, "Registers (User)")});
  auto* save = Group("2. Save in controller", {MakeBox(Index::kSaveSetupAndX, 1365, "Set-up and regs. (X0-X63)"),
                                                MakeBox(Index::kSaveProgram, 1366, "Program"),
                                                MakeBox(Index::kSaveUserRegisters, 1372, "Registers (User)")});
  auto* run = Group("3. Run/Debug", {MakeBox(Index::kReset, 32858, "Reset Controller"),
                                      MakeBox(Index::kRunNow, 1368, "Run Program now"),
                                      MakeBox(Index::kRunAtPowerUp, 1370, "Run Program at power up"),
                                      MakeBox(Index::kOnlineEditor, 1369, "Enter On-Line Editor")});
  disable_->setObjectName(IdName(1434));
  enable_->setObjectName(IdName(1435));
  for (QRadioButton* radio : {disable_, enable_}) {
    connect(radio, &QRadioButton::clicked, this, [this] {
      Read();
      Write();
    });
  }
  auto* dialogs = new QGroupBox(QStringLiteral("Program sent message Dialog"));
  auto* radios = new QHBoxLayout(dialogs);
  radios->addWidget(disable_);
  radios->addWidget(enable_);

  QDialogButtonBox* buttons = OkCancelButtons(*this);
  SetDefaultButton(*this, *buttons->button(QDialogButtonBox::Ok));
  // Only the label changes: the button still cancels, which brings the given options back.
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Continue (No Action)"));

  auto* groups = new QHBoxLayout;
  groups->addWidget(send);
  groups->addWidget(save);
  groups->addWidget(run);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text);
  layout->addLayout(groups);
  layout->addWidget(dialogs);
  layout->addWidget(buttons);
  Write();
}

QCheckBox* CProgFlowDlg::MakeBox(Index index, int id, const char* text) {
  auto* box = new QCheckBox(QString::fromLatin1(text));
  box->setObjectName(IdName(id));
  // Read and Write walk the whole of boxes_ and use each pointer, so the number of entries must
  // match the ten MakeBox calls of the constructor.
  boxes_[boxCount_++] = {index, box};
  // clicked comes from the user and not from setChecked, so Write does not set this handler off
  // again.
  connect(box, &QCheckBox::clicked, this, [this, index] { OnClicked(index); });
  return box;
}

void CProgFlowDlg::SetOptions(const ProgramFlowOptions& options) {
  given_ = options;
  options_ = options;
  Write();
}

void CProgFlowDlg::showEvent(QShowEvent* event) {
  // Called before Write, so that the controls show the state the rules leave.
  rules_.OnOpen();
  Write();
  QDialog::showEvent(event);
}

void CProgFlowDlg::OnClicked(Index index) {
  // Reset toggles its own value; every other box is read back first.
  if (index != Index::kReset) Read();
  switch (index) {
    // The click has already changed the box on screen. Read first, a click from 0 would store 1,
    // and the toggle would turn it back to 0.
    case Index::kReset: rules_.OnResetClicked(); break;
    case Index::kSaveProgram: rules_.OnProgramClicked(); break;
    case Index::kSaveUserRegisters: rules_.OnUserRegistersSaveClicked(); break;
    case Index::kRunAtPowerUp: rules_.OnRunAtPowerUpClicked(); break;
    // The remaining boxes change nothing but their own value, which Read has stored, so no Write
    // is needed.
    default: return;
  }
  Write();
}

void CProgFlowDlg::accept() {
  // The last state of the controls must be in options_ before the closing rule runs.
  Read();
  rules_.OnOk();
  QDialog::accept();
}

void CProgFlowDlg::reject() {
  // Clicks have been stored in options_ as they came, so closing without OK has to put the
  // received set back.
  options_ = given_;
  QDialog::reject();
}

void CProgFlowDlg::Read() {
  for (const Box& b : boxes_) options_.values[b.index] = b.box->isChecked() ? 1 : 0;
  options_.values[Index::kDialogs] = enable_->isChecked() ? 1 : 0;
}

void CProgFlowDlg::Write() {
  for (const Box& b : boxes_) {
    // Any value but 0 shows as a tick, and Read brings a tick back as 1.
    b.box->setChecked(options_.values[b.index] != 0);
    // One answer holds for all boxes; the two radio buttons are left out of it.
    b.box->setEnabled(rules_.BoxesEnabled());
  }
  // The checked radio of a pair cannot be unchecked; checking the other one moves it.
  (options_.DialogsOn() ? enable_ : disable_)->setChecked(true);
}
