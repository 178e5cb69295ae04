/*
 * Builds the about box from the program's version record, the numbers the two libraries report and
 * the date of the program file. The constructor does the assembly: it fills a column of labels
 * through AddText, sets the icon and the button beside it, and looks up the file last. The static
 * text functions just format their argument, so they can be used without a dialog.
 */
#include "app/CAboutDlg.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/DialogButtons.h"
#include "libs/kaldren/kaldren.h"
#include "libs/kaldren2/kaldren2.h"
#include "platform/IQuestions.h"

namespace {

// An id other than 0 becomes the object name, 1176 giving "id1176". The label starts without a
// parent and gets one when its layout is joined to the dialog's.
QLabel* AddText(QVBoxLayout& layout, const QString& text, int id = 0) {
  auto* label = new QLabel(text);
  if (id != 0) label->setObjectName(QString("id%1").arg(id));
  layout.addWidget(label);
  return label;
}

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent, const QString& programFile) : QDialog(parent) {
  setWindowTitle("About Velantro");
  auto* icon = new QLabel;
  icon->setPixmap(QPixmap(":/qv.xpm"));
  icon->setAlignment(Qt::AlignTop);

  auto* texts = new QVBoxLayout;
  AddText(*texts, ProductVersionText(kProductVersion), 1176);
  AddText(*texts, FileVersionText(kFileVersion), 1178);
  QLabel* date = AddText(*texts, "Date unknown", 1177);
  texts->addSpacing(fontMetrics().height() / 2);
  AddText(*texts, "Commissioning of KDV2x, TQN3x and TQW35x motion controllers");
  AddText(*texts, "Copyright (C) Zorvan. All rights reserved.");
  texts->addSpacing(fontMetrics().height() / 2);
  AddText(*texts, QString::asprintf("Kaldren.dll version %i", static_cast<int>(GetVersionNr())), 1439);
  AddText(*texts, QString::asprintf("Kaldren2.dll version %i", static_cast<int>(GetVerNmb())), 1440);

  auto* ok = new QPushButton("OK");
  ok->setObjectName("IDOK");
  SetDefaultButton(*this, *ok);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* top = new QHBoxLayout;
  top->addWidget(icon);
  top->addSpacing(fontMetrics().averageCharWidth() * 2);
  top->addLayout(texts, 1);
  top->addWidget(ok, 0, Qt::AlignTop);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);

  const QFileInfo file(programFile.isEmpty() ? QCoreApplication::applicationFilePath() : programFile);
  // The dialog is complete by now, so a missing file costs a message and leaves "Date unknown"
  // standing.
  if (!file.exists()) {
    platform::ShowMessage("Couldn't find QV.EXE file for date retrieval");
    return;
  }
  date->setText(DateText(file.lastModified().date()));
}

// The minor number gets two digits unless it is 0: 3 and 5 give "3.05", 3 and 0 give "3.0". With
// kind 2 and number 1 the first becomes "Velantro32 Version 3.05 Beta 1"; a kind outside 1 to 3
// adds nothing.
QString CAboutDlg::ProductVersionText(const ProgramVersion& v) {
  QString text = v.minor == 0 ? QString::asprintf("Velantro32 Version %i.0", v.major)
                              : QString::asprintf("Velantro32 Version %i.%02i", v.major, v.minor);
  switch (v.kind) {
    case 1: return text + QString::asprintf(" Alpha %i", v.number);
    case 2: return text + QString::asprintf(" Beta %i", v.number);
    case 3: return text + QString::asprintf(" RC %i", v.number);
    default: return text;
  }
}

// Here the minor number is not padded and v.number is left out: 3, 5 and kind 2 give "Fileversion
// 3.5 Beta".
QString CAboutDlg::FileVersionText(const ProgramVersion& v) {
  const QString text = QString::asprintf("Fileversion %i.%i", v.major, v.minor);
  switch (v.kind) {
    case 1: return text + " Alpha";
    case 2: return text + " Beta";
    case 3: return text + " Release Candidate";
    default: return text;
  }
}

// "%B %d, %Y" in the C locale: the month's English name whatever the user's language.
QString CAboutDlg::DateText(const QDate& date) { return QLocale::c().toString(date, "MMMM dd, yyyy"); }
