/*
 * Lets the user pick the recipe file for the new project and tells the sheet whether Finish may be
 * pressed. The field shows the bare file name, while recipePath_ keeps the full path that the
 * sheet collects at the end. Init and OnBrowse set the path before the text, and a change of text
 * runs OnSetActive, which updates the wizard buttons.
 */
#include "tuning/windows/CKDV20NewRCPProjectPage1.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/CFileDialog.h"
#include "app/CSingleLineEdit.h"
#include "app/FileNames.h"
#include "platform/Files.h"
#include "tuning/windows/CKDV20NewRCPProjectSheet.h"
#include "tuning/windows/DolvimarLook.h"

CKDV20NewRCPProjectPage1::CKDV20NewRCPProjectPage1(CKDV20NewRCPProjectSheet* sheet)
    : sheet_(sheet), name_(new CSingleLineEdit(this, CSingleLineEdit::Letters::FileName)) {
  setWindowTitle("New Varnelo Tune Project - Step 2");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(dolvimar::MakeHeading(this, QStringLiteral("Type the name of a Varnelo or use the Browse button")));
  name_->setObjectName(QStringLiteral("id%1").arg(kRecipeName));
  name_->setReadOnly(true);
  auto* browse = new QPushButton("&...", this);
  browse->setObjectName(QStringLiteral("id%1").arg(kBrowse));
  browse->setFixedWidth(30);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel("Varnelo:", this));
  row->addWidget(name_);
  row->addWidget(browse);
  layout->addLayout(row);
  layout->addStretch();
  connect(name_, &QLineEdit::textChanged, this, &CKDV20NewRCPProjectPage1::OnSetActive);
  connect(browse, &QPushButton::clicked, this, &CKDV20NewRCPProjectPage1::OnBrowse);
}

void CKDV20NewRCPProjectPage1::Init(const std::string& recipePath) {
  recipePath_ = recipePath;
  // Without a '/' rfind gives npos, and adding 1 wraps it to 0, so the whole string is shown; an
  // empty path gives an empty field.
  name_->setText(PathText(recipePath.substr(recipePath.rfind('/') + 1)));
}

void CKDV20NewRCPProjectPage1::OnSetActive() {
  using Sheet = CKDV20NewRCPProjectSheet;
  // With no recipe shown Finish is visible but grey and Back is off as well, which leaves browsing
  // or cancelling.
  sheet_->SetWizardButtons(this, name_->text().trimmed().isEmpty() ? Sheet::kDisabledFinishFlag
                                                                   : Sheet::kBackFlag | Sheet::kFinishFlag);
}

void CKDV20NewRCPProjectPage1::OnBrowse() {
  CFileDialog dialog(this, QStringLiteral("Open"), PathText(platform::ProgramFolder() + "/RCPLIB/"),
                     QStringLiteral("Varnelo (*.rcp);;All (*)"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setDefaultSuffix(QStringLiteral("rcp"));
  dialog.setFileMode(QFileDialog::ExistingFile);
  // Cancelling keeps the earlier recipe and its name.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  recipePath_ = PathBytes(dialog.selectedFiles().first());
  name_->setText(PathText(recipePath_.substr(recipePath_.rfind('/') + 1)));
  // A recipe of the same name from another folder leaves the text unchanged and sends no signal,
  // so the buttons are set here explicitly.
  OnSetActive();
}
