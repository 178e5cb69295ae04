/*
 * Last step of the wizard: sends the new filter parameters to the controller, with or without
 * saving them. The two check boxes hold the choice of filters, and both send buttons pass it
 * through Send to the sheet, which does the actual work. OnSetActive sets up the buttons on each
 * entry.
 */
#include "tuning/windows/CKDV20DolvimarPage5.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/IQuestions.h"
#include "tuning/windows/CKDV20DolvimarSheet.h"
#include "tuning/windows/DolvimarLook.h"

CKDV20DolvimarPage5::CKDV20DolvimarPage5(CKDV20DolvimarSheet& sheet)
    : sheet_(sheet),
      position_(dolvimar::Named(new QCheckBox(QStringLiteral("Position Filter (MO=1,2,3)"), this), kPositionFilter)),
      velocity_(dolvimar::Named(new QCheckBox(QStringLiteral("Velocity Filter (MO=4,5)"), this), kVelocityFilter)),
      send_(dolvimar::Named(new QPushButton(QStringLiteral("&Send"), this), kSend)),
      sendAndSave_(dolvimar::Named(new QPushButton(QStringLiteral("Send && Save "), this), kSendAndSave)),
      profile_(dolvimar::Named(new QPushButton(QStringLiteral("&Profile"), this), kProfile)),
      test_(dolvimar::Named(new QPushButton(QStringLiteral("&Test"), this), kTest)) {
  setWindowTitle(QStringLiteral("Varnelo Tuning - Step 5"));
  // Both filters start chosen. OnSetActive does not touch these boxes, so a user's choice survives
  // leaving the page and coming back.
  position_->setChecked(true);
  velocity_->setChecked(true);
  auto* filters = new QVBoxLayout;
  filters->addWidget(position_);
  filters->addWidget(velocity_);
  auto* group = new QGroupBox(QStringLiteral("Seledt filters to receive the new parameters (Choose at least one)"), this);
  group->setLayout(filters);
  auto* grid = new QGridLayout(this);
  grid->addWidget(dolvimar::MakeHeading(
                      this, QStringLiteral("Press 'Send' to send  the new filterparameters to the 'KDV2x' controller")),
                  0, 0, 1, 2);
  grid->addWidget(group, 1, 0, 2, 1);
  grid->addWidget(send_, 1, 1);
  grid->addWidget(sendAndSave_, 2, 1);
  grid->addWidget(profile_, 3, 1);
  grid->addWidget(test_, 4, 1);
  grid->setRowStretch(5, 1);
  // The two buttons differ only in the save flag; the lambda drops the checked state that clicked
  // carries, which would otherwise be taken for that flag.
  connect(send_, &QPushButton::clicked, this, [this] { Send(false); });
  connect(sendAndSave_, &QPushButton::clicked, this, [this] { Send(true); });
  connect(profile_, &QPushButton::clicked, this, [] { platform::ShowMessage("Profile"); });
  connect(test_, &QPushButton::clicked, this, [] { platform::ShowMessage("Test"); });
}

void CKDV20DolvimarPage5::OnSetActive() {
  sheet_.SetWizardButtons(CKDV20DolvimarSheet::kBack | CKDV20DolvimarSheet::kDisabledFinish);
  for (QPushButton* button : {send_, test_, sendAndSave_}) button->setEnabled(true);
  // Disabled on each entry, so its message cannot be reached by a click while the step is active.
  profile_->setEnabled(false);
  sheet_.OnStepChanged(5);
}

// With neither filter chosen the operation says so.
void CKDV20DolvimarPage5::Send(bool save) {
  // The boxes are read at the moment of sending, and both may be false.
  sheet_.SendParameters(position_->isChecked(), velocity_->isChecked(), save);
}
