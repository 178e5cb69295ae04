/*
 * Lays out fixed contact texts with a mail link and a web link. Both links are made in the
 * initializer list without a parent and come under the dialog when the nested layouts are joined
 * to the one installed on it.
 */
#include "app/CCompanyDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/CStaticLink.h"
#include "app/DialogButtons.h"

namespace {

// One label shows the whole text, so the line breaks in it make the lines of the address.
const char* const kAddress =
    "Zorvan Motion Control\n"
    "12 Industry Road\n"
    "0000 Northtown\n"
    "\n"
    "Phone: +00 000 000 000\n"
    "Fax: +00 000 000 001";
const char* const kMailAddress = "support@zorvan.example";
const char* const kWebSite = "https://www.zorvan.example/";

// Target and shown text are separate so that the mail link can carry "mailto:" without showing it.
CStaticLink* MakeLink(int id, const QString& target, const QString& text) {
  auto* link = new CStaticLink(target);
  link->setObjectName(QString("id%1").arg(id));
  link->setText(text);
  return link;
}

}  // namespace

CCompanyDlg::CCompanyDlg(QWidget* parent)
    : QDialog(parent),
      mail_(MakeLink(1403, QString("mailto:") + kMailAddress, kMailAddress)),
      homePage_(MakeLink(1404, kWebSite, kWebSite)) {
  setWindowTitle("Company");
  auto* icon = new QLabel;
  icon->setPixmap(QPixmap(":/qv.xpm"));
  icon->setAlignment(Qt::AlignTop);

  auto* links = new QGridLayout;
  links->addWidget(new QLabel("E-mail:"), 0, 0);
  links->addWidget(mail_, 0, 1);
  links->addWidget(new QLabel("HomePage:"), 1, 0);
  links->addWidget(homePage_, 1, 1);
  // The spare width goes to the links, which keeps them close behind their captions.
  links->setColumnStretch(1, 1);

  auto* texts = new QVBoxLayout;
  texts->addWidget(new QLabel(kAddress));
  texts->addSpacing(fontMetrics().height() / 2);
  texts->addLayout(links);
  texts->addSpacing(fontMetrics().height() / 2);
  texts->addWidget(new QLabel("Zorvan makes and services the KDV2x, TQN3x and TQW35x controllers."));

  auto* ok = new QPushButton("OK");
  ok->setObjectName("IDOK");
  SetDefaultButton(*this, *ok);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* top = new QHBoxLayout(this);
  top->addWidget(icon);
  top->addSpacing(fontMetrics().averageCharWidth() * 2);
  top->addLayout(texts, 1);
  top->addWidget(ok, 0, Qt::AlignTop);
}
