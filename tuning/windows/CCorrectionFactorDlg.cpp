/*
 * Offers the rows of kChoices as radio buttons, each with a coloured note beside it. IndexOf picks
 * the row to preset and accept records the chosen one. The caller gets a row index, not a
 * percentage, and it stays -1 unless the dialog is accepted.
 */
#include "tuning/windows/CCorrectionFactorDlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/DialogButtons.h"

namespace {

struct Choice {
  int percent;
  int radioId;
  const char* text;
  int noteId;
  const char* note;
};

// The row number is also the index into radios_ and the result of IndexOf and RadioIndex, so
// reordering changes what callers receive. The default must stay last, because IndexOf falls back
// to 4.
constexpr Choice kChoices[] = {{0, 1307, "0      ", 1308, "Warning!"},
                               {25, 1312, "0.25     ", 1309, "Warning!"},
                               {50, 1314, "0.5", 1310, "Warning!"},
                               {75, 1315, "0.75", 1311, "Warning!"},
                               {100, 1316, "1.0", 1317, "Default"}};

const QColor kWarning(255, 0, 0);
const QColor kDefault(0, 128, 0);

// Works on a copy of the widget's palette, so its other colours are kept. A background goes into
// the Button role and needs the automatic fill; without one the fill is switched off.
void Colour(QWidget& widget, QPalette::ColorRole text, const QColor& foreground, const QColor* background = nullptr) {
  QPalette colours = widget.palette();
  colours.setColor(text, foreground);
  if (background) colours.setColor(QPalette::Button, *background);
  widget.setPalette(colours);
  widget.setAutoFillBackground(background != nullptr);
}

}  // namespace

int CCorrectionFactorDlg::IndexOf(float percentage) {
  // The cast drops the fraction: 25.9 becomes 25 and selects row 1, while 24.9 becomes 24, matches
  // no row and selects "1.0".
  const int whole = static_cast<int>(percentage);
  for (int i = 0; i < 4; ++i)
    if (kChoices[i].percent == whole) return i;
  return 4;
}

CCorrectionFactorDlg::CCorrectionFactorDlg(QWidget* parent, float percentage) : QDialog(parent) {
  setWindowTitle("Filter Correction-factor");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Select filter-overflow correction factor", this));
  auto* group = new QGroupBox("Correction factor", this);
  auto* grid = new QGridLayout(group);
  for (std::size_t i = 0; i < radios_.size(); ++i) {
    const Choice& choice = kChoices[i];
    radios_[i] = new QRadioButton(choice.text, group);
    radios_[i]->setObjectName(QStringLiteral("id%1").arg(choice.radioId));
    auto* note = new QLabel(choice.note, group);
    note->setObjectName(QStringLiteral("id%1").arg(choice.noteId));
    Colour(*note, QPalette::WindowText, i < 4 ? kWarning : kDefault);
    grid->addWidget(radios_[i], static_cast<int>(i), 0);
    grid->addWidget(note, static_cast<int>(i), 1);
  }
  radios_[static_cast<std::size_t>(IndexOf(percentage))]->setChecked(true);
  layout->addWidget(group);
  QDialogButtonBox* buttons = OkCancelButtons(*this);
  const QColor yellow(255, 255, 0);
  const QColor black(0, 0, 0);
  // QDialogButtonBox::button returns null for a button the box lacks, so OkCancelButtons has to
  // supply both Ok and Cancel.
  Colour(*buttons->button(QDialogButtonBox::Ok), QPalette::ButtonText, QColor(255, 0, 0), &yellow);
  Colour(*buttons->button(QDialogButtonBox::Cancel), QPalette::ButtonText, QColor(255, 255, 225), &black);
  layout->addWidget(buttons);
}

void CCorrectionFactorDlg::accept() {
  // Radio buttons with the same parent exclude each other and the constructor checks one, so the
  // loop finds a single index.
  for (std::size_t i = 0; i < radios_.size(); ++i)
    if (radios_[i]->isChecked()) radioIndex_ = static_cast<int>(i);
  QDialog::accept();
}
