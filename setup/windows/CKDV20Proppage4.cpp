/*
 * Shows eight X registers at a time, each of them one index into four parallel arrays: XA, XV and
 * XP in edits, XR as a check box. The base class calls ShowRows after a scroll and Commit for a
 * changed edit, while a check box is written at once by RelativeClicked. Whether a row can be
 * edited depends on the page's state, kept in enabled_, and on the register it shows now, so
 * scrolling and enabling both end in ApplyEnabled.
 */
#include "setup/windows/CKDV20Proppage4.h"

#include <algorithm>
#include <string>

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>

#include "app/COnlineEdit.h"
#include "app/RefusedNumber.h"
#include "parameters/CParameter.h"
#include "setup/windows/CIndexScrollBar.h"

namespace {

// A page of the bar is the whole grid; register 0 is the search-zero
// function's; a read brings XA, XV, XP and XR for each register.
constexpr CKDV20RegisterPage::Grid kGrid{CKDV20Proppage4::kRows, CKDV20Proppage4::kRows, 1, "XA", 4};

// The edit columns' parameters, left to right as the grid shows them.
constexpr const char* kEditNames[] = {"XA", "XV", "XP"};

// Numbers for the object names of one row's controls. They do not rise evenly from row to row, so
// they are listed and not computed.
struct RowIds {
  int label;
  int acceleration;
  int velocity;
  int position;
  int relative;
};

// One entry for each of the kRows rows, from top to bottom; the constructor indexes it by row, so
// a larger kRows needs more entries here.
constexpr RowIds kRowIds[] = {
    {1076, 1149, 1151, 1150, 1152}, {1077, 1288, 1292, 1290, 1294}, {1078, 1182, 1186, 1184, 1188},
    {1079, 1190, 1194, 1192, 1196}, {1080, 1198, 1202, 1200, 1204}, {1081, 1205, 1207, 1206, 1208},
    {1082, 1210, 1214, 1212, 1216}, {1083, 1218, 1224, 1221, 1226},
};

QString Id(int id) { return QStringLiteral("id%1").arg(id); }

QLabel* Heading(const char* text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

}  // namespace

// Headings fill grid row 0, so row r of the registers sits in grid row r + 1.
CKDV20Proppage4::CKDV20Proppage4(QWidget* parent)
    : CKDV20RegisterPage(4, 4, "X Registers", kGrid, parent),
      searchZeroNote_(new QLabel(" ", this)) {
  setWindowTitle("X-Registers");
  Bar()->setObjectName(Id(1075));
  searchZeroNote_->setObjectName(Id(1335));
  auto* grid = new QGridLayout(this);
  int column = 1;
  for (const char* heading : {"Register", "Acceleration", "Velocity", "Position", "Relative"}) {
    grid->addWidget(Heading(heading, this), 0, column++);
  }
  grid->addWidget(Bar(), 1, 0, kRows, 1);
  for (int r = 0; r < kRows; ++r) {
    Row& row = rows_[r];
    const RowIds& ids = kRowIds[r];
    row.label = new QLabel(QString::number(r), this);
    row.label->setObjectName(Id(ids.label));
    row.label->setAlignment(Qt::AlignCenter);
    grid->addWidget(row.label, r + 1, 1);
    // Must keep the order of kEditNames, because ShowRows and Commit pick the parameter by the
    // edit's column.
    const int editIds[kEditColumns] = {ids.acceleration, ids.velocity, ids.position};
    for (int c = 0; c < kEditColumns; ++c) {
      row.edits[c] = new COnlineEdit(this);
      row.edits[c]->setObjectName(Id(editIds[c]));
      row.edits[c]->setMaximumWidth(120);
      Watch(row.edits[c]);
      grid->addWidget(row.edits[c], r + 1, 2 + c);
    }
    row.relative = new QCheckBox(this);
    row.relative->setObjectName(Id(ids.relative));
    grid->addWidget(row.relative, r + 1, 5, Qt::AlignCenter);
    // The lambda keeps the row and not the register, which changes with each scroll. ShowRows can
    // set the box without a write, since setChecked does not emit clicked.
    connect(row.relative, &QCheckBox::clicked, this, [this, r](bool checked) { RelativeClicked(r, checked); });
  }
  grid->addWidget(searchZeroNote_, 1, 6);
  auto* note = new QLabel("If Acceleration or Velocity is equal to zero,  Default values are used!", this);
  grid->addWidget(note, kRows + 1, 1, 1, 6);
  // Room for the note beside row 0; the grid keeps to the top left.
  searchZeroNote_->setMinimumWidth(searchZeroNote_->fontMetrics().horizontalAdvance("Used for Search Zero") + 4);
  grid->setRowStretch(kRows + 2, 1);
  grid->setColumnStretch(7, 1);
}

// The state is remembered because a later scroll has to work out each row's enabling again.
void CKDV20Proppage4::EnableControls(bool enable) {
  enabled_ = enable;
  Bar()->setEnabled(enable);
  ApplyEnabled();
}

void CKDV20Proppage4::ShowRows() {
  const CParameter* relative = Find("XR");
  const CIndexWindow& window = Bar()->Window();
  for (int r = 0; r < kRows; ++r) {
    Row& row = rows_[r];
    const int index = window.IndexAt(r);
    const bool shown = index >= 0;
    row.label->setVisible(shown);
    row.relative->setVisible(shown);
    for (COnlineEdit* edit : row.edits) edit->setVisible(shown);
    if (!shown) continue;
    row.label->setText(QString::number(index));
    for (int c = 0; c < kEditColumns; ++c) {
      if (const CParameter* parameter = Find(kEditNames[c])) row.edits[c]->SetText(parameter->GetTextAt(index));
    }
    // Without XR the box is shown unchecked.
    row.relative->setChecked(relative && relative->GetIntAt(index) != 0);
  }
  // Both calls take a row, not a register. The bar's first editable register is 1, so the note
  // appears while the top row shows register 0 and goes once register 1 or a later one is there.
  const bool reservedInView = window.IsShown(0) && !window.IsEditable(0);
  searchZeroNote_->setText(reservedInView ? "Used for Search Zero" : " ");
  ApplyEnabled();
}

// With the page enabled and the bar at the top, row 0 stays disabled for register 0 and the rows
// below it can be edited.
void CKDV20Proppage4::ApplyEnabled() {
  for (int r = 0; r < kRows; ++r) {
    const bool enable = enabled_ && Bar()->Window().IsEditable(r);
    for (COnlineEdit* edit : rows_[r].edits) edit->setEnabled(enable);
    rows_[r].relative->setEnabled(enable);
  }
}

// Searches row by row for the edit; its column then names the parameter, so the middle edit,
// column 1, belongs to XV. Nothing is stored if the row shows no register or the set lacks the
// parameter.
void CKDV20Proppage4::Commit(COnlineEdit* edit) {
  const std::string text = edit->GetText();
  for (int r = 0; r < kRows; ++r) {
    const auto column = std::find(rows_[r].edits.begin(), rows_[r].edits.end(), edit);
    if (column == rows_[r].edits.end()) continue;
    const int index = Bar()->Window().IndexAt(r);
    CParameter* parameter = Find(kEditNames[column - rows_[r].edits.begin()]);
    if (index < 0 || !parameter) return;
    if (!parameter->SetFromTextAt(index, text)) {
      // A value the register cannot hold: the field shows the one kept.
      edit->SetText(parameter->GetTextAt(index));
      refusednumber::Say(*parameter, index, text);
      return;
    }
    Write(parameter, index);
    return;
  }
}

// Looks up the register at the time of the click, stores 1 or 0 in XR there and writes it just as
// an edit is written.
void CKDV20Proppage4::RelativeClicked(int row, bool checked) {
  const int index = Bar()->Window().IndexAt(row);
  CParameter* relative = Find("XR");
  if (!TakesInput() || index < 0 || !relative) return;
  relative->SetIntAt(index, checked ? 1 : 0);
  Write(relative, index);
}
