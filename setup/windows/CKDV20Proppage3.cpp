/*
 * Shows thirty of the registers in R at a time, in three columns of ten, and writes an edited
 * field back to its register. The base class owns the scroll bar and calls ShowRows after a move
 * and Commit for a changed field. Both ask the bar's window which register a row stands for at
 * that moment; a negative index means the row has none.
 */
#include "setup/windows/CKDV20Proppage3.h"

#include <algorithm>

#include <QGridLayout>
#include <QLabel>

#include "app/COnlineEdit.h"
#include "app/RefusedNumber.h"
#include "parameters/CParameter.h"
#include "setup/windows/CIndexScrollBar.h"

namespace {

constexpr int kRowsPerColumn = 10;
constexpr int kFirstEditId = 1370;
constexpr int kFirstLabelId = 1400;
// A page of the bar is one column.
constexpr CKDV20RegisterPage::Grid kGrid{CKDV20Proppage3::kRows, kRowsPerColumn, 0, "R", 1};

QString Id(int id) { return QStringLiteral("id%1").arg(id); }

}  // namespace

CKDV20Proppage3::CKDV20Proppage3(QWidget* parent) : CKDV20RegisterPage(3, 3, "User Registers", kGrid, parent) {
  setWindowTitle("User Registers");
  Bar()->setObjectName(Id(1085));
  auto* grid = new QGridLayout(this);
  grid->addWidget(Bar(), 0, 0, kRowsPerColumn, 1);
  for (int row = 0; row < kRows; ++row) {
    labels_[row] = new QLabel(QString::number(row), this);
    labels_[row]->setObjectName(Id(kFirstLabelId + row));
    labels_[row]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edits_[row] = new COnlineEdit(this);
    edits_[row]->setObjectName(Id(kFirstEditId + row));
    Watch(edits_[row]);
    // The bar takes grid column 0 and each block of ten rows takes two more. Row 23 has its label
    // in column 1 + 2 * 2 = 5 and its edit in column 6, both in grid row 3.
    const int column = 1 + 2 * (row / kRowsPerColumn);
    grid->addWidget(labels_[row], row % kRowsPerColumn, column);
    grid->addWidget(edits_[row], row % kRowsPerColumn, column + 1);
  }
}

void CKDV20Proppage3::EnableControls(bool enable) {
  for (COnlineEdit* edit : edits_) edit->setEnabled(enable);
  Bar()->setEnabled(enable);
}

// Rows without a register are hidden, not emptied.
void CKDV20Proppage3::ShowRows() {
  const CParameter* registers = Find("R");
  const CIndexWindow& window = Bar()->Window();
  for (int row = 0; row < kRows; ++row) {
    const int index = window.IndexAt(row);
    labels_[row]->setVisible(index >= 0);
    edits_[row]->setVisible(index >= 0);
    if (index < 0) continue;
    labels_[row]->setText(QString::number(index));
    if (registers) edits_[row]->SetText(registers->GetTextAt(index));
  }
}

// Not a number stores 0; a fraction is cut to its integer part; a number
// past the int range is not taken and the field shows the value kept.
void CKDV20Proppage3::Commit(COnlineEdit* edit) {
  // Copied first, because a refused value is replaced in the field before the message quotes it.
  const std::string text = edit->GetText();
  // The constructor watches only edits held in this array, so the search finds the field and its
  // place is the row.
  const auto row = static_cast<int>(std::find(edits_.begin(), edits_.end(), edit) - edits_.begin());
  const int index = Bar()->Window().IndexAt(row);
  CParameter* registers = Find("R");
  if (index < 0 || !registers) return;
  if (!registers->SetFromTextAt(index, text)) {
    edit->SetText(registers->GetTextAt(index));
    refusednumber::Say(*registers, index, text);
    return;
  }
  Write(registers, index);
}
