/*
 * Puts up an icon, a text and three buttons, and turns the button pressed into the dialog's result
 * code. Two buttons end the dialog through done() with a code of their own, while Continue goes
 * through reject(). The dialog saves and resets nothing itself, so the caller has to act on the
 * code it gets back. SetVital swaps the text between two fixed wordings.
 */
#include "app/CSaveResetDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "app/DialogButtons.h"

namespace {

const char* const kVitalText =
    "Vital parameters have been changed !\n\nThe controller must be restarted for the changes to take effect.\n\n"
    "The setup can be saved in PROM for permanent use.";
const char* const kPlainText = "\nParameters have been changed !\n\n\nThey can be saved in PROM for permanent use.";

}  // namespace

CSaveResetDlg::CSaveResetDlg(QWidget* parent) : QDialog(parent), text_(new QLabel(this)) {
  setWindowTitle(QStringLiteral("Send Setup parameters"));
  text_->setObjectName(QStringLiteral("id1190"));
  text_->setWordWrap(true);
  text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  auto* icon = new QLabel(this);
  const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, this).pixmap(iconSize));
  icon->setAlignment(Qt::AlignTop);

  auto* save = new QPushButton(QStringLiteral("Save"), this);
  save->setObjectName(QStringLiteral("id4"));
  connect(save, &QPushButton::clicked, this, [this] { done(kSave); });
  auto* saveAndReset = new QPushButton(QStringLiteral("Save and Reset"), this);
  saveAndReset->setObjectName(QStringLiteral("id3"));
  SetDefaultButton(*this, *saveAndReset);
  connect(saveAndReset, &QPushButton::clicked, this, [this] { done(kSaveAndReset); });
  auto* goOn = new QPushButton(QStringLiteral("Continue (No Action)"), this);
  goOn->setObjectName(QStringLiteral("IDCANCEL"));
  connect(goOn, &QPushButton::clicked, this, &QDialog::reject);

  auto* message = new QHBoxLayout;
  message->addWidget(icon);
  message->addWidget(text_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(save);
  buttons->addWidget(saveAndReset);
  buttons->addWidget(goOn);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(message);
  layout->addSpacing(text_->fontMetrics().height());
  layout->addLayout(buttons);
  // The text wraps, so without a minimum it could be squeezed into a tall, narrow column. Where an
  // M is 9 pixels wide, it gets at least 360.
  text_->setMinimumWidth(text_->fontMetrics().horizontalAdvance(QStringLiteral("M")) * 40);
  // A caller that never calls SetVital gets the restart wording.
  SetVital(1);
}

void CSaveResetDlg::SetVital(std::uint8_t vital) {
  // Any value but 0 counts as vital. Both texts are read as Latin-1, so they must keep to its
  // letters.
  text_->setText(QString::fromLatin1(vital != 0 ? kVitalText : kPlainText));
}
