/*
 * Asks what to do with a program that was sent, and hands the answer back as the result of exec()
 * plus one public member. A table of ids and captions makes the row of buttons, each of which
 * first copies the radios into m_RunAtPowerUp and then ends the dialog with its own id. showEvent
 * goes the other way and sets the radios from that member, so a caller sets it before exec() and
 * reads it afterwards.
 */
#include "document/windows/CProgSentSaveOnline.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const char* const kSentText =
    "The program is sent\n\nThe Program can be saved in non volatile Memory for later use.\n\nTo debug the program, "
    "open the On-Line editor and type \"GO\"\n\nIf the program is ready, just run the program";
const char* const kSavedText =
    "The program is sent and saved in non-volatile memory\n\nThe parameters can also be saved in non volatile memory "
    "for later use.\n\nTo debug the program, open the On-Line editor and type \"GO\"\n\nIf the program is ready, just "
    "run the program";

}  // namespace

CProgSentSaveOnline::CProgSentSaveOnline(QWidget* parent)
    : QDialog(parent), text_(new QLabel(QString::fromLatin1(kSentText))), no_(new QRadioButton(QStringLiteral("No"))),
      yes_(new QRadioButton(QStringLiteral("Yes"))) {
  setWindowTitle(QStringLiteral("Velantro32"));
  text_->setObjectName(QStringLiteral("id1190"));
  text_->setWordWrap(true);
  no_->setObjectName(QStringLiteral("id1349"));
  yes_->setObjectName(QStringLiteral("id1001"));
  auto* powerUp = new QGroupBox(QStringLiteral("Run program at controller power up"));
  auto* radios = new QHBoxLayout(powerUp);
  radios->addWidget(no_);
  radios->addWidget(yes_);

  struct Button {
    int id;
    const char* text;
  };
  const Button buttons[] = {{kSaveOnlineEditor, "Save/OnLine Editor"}, {kRunProgram, "Run Program"},
                            {kOnlineEditor, "OnLine Editor"},         {kSaveAndReset, "Save and Reset"},
                            {kSave, "Save"},                          {kCancel, "Continue (No Action)"}};
  auto* row = new QHBoxLayout;
  for (const Button& b : buttons) {
    auto* push = new QPushButton(QString::fromLatin1(b.text));
    push->setObjectName(b.id == kCancel ? QStringLiteral("IDCANCEL") : QStringLiteral("id%1").arg(b.id));
    // Copied out of b, because the click comes after the loop and its local table are gone.
    const int id = b.id;
    connect(push, &QPushButton::clicked, this, [this, id] {
      ReadBack();
      done(id);
    });
    row->addWidget(push);
  }
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text_);
  layout->addWidget(powerUp);
  layout->addLayout(row);
}

void CProgSentSaveOnline::SetProgramSaved() {
  text_->setText(QString::fromLatin1(kSavedText));
}

void CProgSentSaveOnline::showEvent(QShowEvent* event) {
  // No radio is checked for -1; a pair's checked radio cannot be unchecked.
  no_->setAutoExclusive(false);
  yes_->setAutoExclusive(false);
  // A value other than 0 or 1 checks neither radio, and ReadBack turns it into -1 unless the user
  // picks one.
  no_->setChecked(m_RunAtPowerUp == 0);
  yes_->setChecked(m_RunAtPowerUp == 1);
  no_->setAutoExclusive(true);
  yes_->setAutoExclusive(true);
  QDialog::showEvent(event);
}

// Escape and the close box: Cancel, the radios read back all the same.
void CProgSentSaveOnline::reject() {
  ReadBack();
  done(kCancel);
}

void CProgSentSaveOnline::ReadBack() {
  // With neither radio checked the answer stays open as -1, which is not the same as "No".
  if (yes_->isChecked()) m_RunAtPowerUp = 1;
  else if (no_->isChecked()) m_RunAtPowerUp = 0;
  else m_RunAtPowerUp = -1;
}
