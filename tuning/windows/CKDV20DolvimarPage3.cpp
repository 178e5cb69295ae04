/*
 * Compares the last identification with the chosen settings and the recipe, and starts a new
 * identification. Entering the page refreshes the comparison table and then enables controls by
 * the user's access level. A change of sample time updates the table, the default torque, the row
 * colours and the sheet's Next button together. Progress is shown either in fixed labels or in a
 * task list lying in the same place. Before the first display a sample time is stored without
 * touching the widgets, so FirstDisplay has to run before the page can show its state.
 */
#include "tuning/windows/CKDV20DolvimarPage3.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include "app/CSingleLineEdit.h"
#include "app/COnlineEdit.h"
#include "app/FileNames.h"
#include "tuning/windows/CKDV20DolvimarSheet.h"
#include "tuning/windows/DolvimarLook.h"

namespace {

// One line for each compared quantity, in the order of kRowNames; the columns are the last
// identification, the setting and the recipe. ColourRows relies on the same row order.
constexpr int kFieldIds[4][3] = {{1325, 1326, 1327}, {1329, 1330, 1331}, {1333, 1334, 1335}, {1328, 1332, 1336}};
constexpr const char* kRowNames[4] = {"Peak Current", "Current filter freq.", "Interrupt division",
                                      "Longest Sampletime"};
constexpr int kSampleTimeIds[10] = {1011, 1012, 1013, 1007, 1008, 1220, 1221, 1222, 1009, 1010};
constexpr const char* kSampleTimeTexts[10] = {"1ms", "2", "3", "4", "5", "7", "10", "15", "20", "30ms"};
// Percent values that run parallel to the sample times: 1 ms has 50, 7 ms has 8, 30 ms has 1. The
// longer the sample time, the smaller the torque. Ids, button texts, times and torques share one
// index, so a new entry must go into all of them at the same position.
constexpr int kDefaultTorques[10] = {50, 45, 40, 25, 15, 8, 5, 3, 2, 1};
// Used for a sample time that is not in the list.
constexpr int kOtherTorque = 45;
constexpr int kTaskIds[7] = {1269, 1270, 1271, 1272, 1273, 1274, 1275};
constexpr int kStatusIds[7] = {1276, 1277, 1278, 1280, 1281, 1282, 1279};
constexpr const char* kIdentified = "Identification data for the system allready exist! ";
constexpr const char* kNotIdentified = "The system has not been identified with these settings!";

void Put(QLineEdit* field, const QString& text) { field->setText(text); }

}  // namespace

CKDV20DolvimarPage3::CKDV20DolvimarPage3(CKDV20DolvimarSheet& sheet)
    : sheet_(sheet),
      initialize_(dolvimar::Named(new QCheckBox(QStringLiteral("Initialize"), this), kInitialize)),
      tasks_(dolvimar::Named(new QTreeWidget(this), kTaskList)),
      currentFilter_(dolvimar::Named(new QCheckBox(QStringLiteral("Current Filter"), this), kCurrentFilter)),
      torque1Check_(dolvimar::Named(new QCheckBox(QStringLiteral("1 Torque"), this), kTorque1Check)),
      torque2Check_(dolvimar::Named(new QCheckBox(QStringLiteral("2 Torque"), this), kTorque2Check)),
      info_(dolvimar::Named(new QLabel(this), kInfo)),
      torque1_(dolvimar::Named(new COnlineEdit(this), kTorque1)),
      torque2_(dolvimar::Named(new COnlineEdit(this), kTorque2)),
      sampleTimeLabel_(dolvimar::Named(new QLabel(QStringLiteral("Longest Sampletime"), this), kSampleTimeLabel)),
      torque1Label_(dolvimar::Named(new QLabel(QStringLiteral("% of Max."), this), kTorque1Label)),
      torque2Label_(dolvimar::Named(new QLabel(QStringLiteral("% of 1 Torque"), this), kTorque2Label)) {
  setWindowTitle(QStringLiteral("Varnelo Tuning - Step 3"));
  auto* grid = new QGridLayout(this);
  grid->addWidget(dolvimar::MakeHeading(this, QStringLiteral("Press 'Identify' to identify the system")), 0, 0, 1, 4);

  auto* compare = new QGridLayout;
  compare->addWidget(new QLabel(QStringLiteral("Last Identification"), this), 0, 1);
  compare->addWidget(new QLabel(QStringLiteral("Setting"), this), 0, 2);
  compare->addWidget(new QLabel(QStringLiteral("Varnelo"), this), 0, 3);
  for (int row = 0; row < 4; ++row) {
    compare->addWidget(new QLabel(QString::fromLatin1(kRowNames[row]), this), row + 1, 0);
    for (int column = 0; column < 3; ++column) {
      auto* field = dolvimar::Named(new CSingleLineEdit(this), kFieldIds[row][column]);
      field->setReadOnly(true);
      fields_[row][column] = field;
      compare->addWidget(field, row + 1, column + 1);
    }
  }
  grid->addLayout(compare, 1, 0, 1, 4);

  // Makes the ten buttons exclude one another whatever other radio buttons the page may get.
  auto* times = new QButtonGroup(this);
  auto* timeRow = new QHBoxLayout;
  timeRow->addWidget(sampleTimeLabel_);
  for (int i = 0; i < 10; ++i) {
    sampleTimes_[i] = dolvimar::Named(new QRadioButton(QString::fromLatin1(kSampleTimeTexts[i]), this), kSampleTimeIds[i]);
    times->addButton(sampleTimes_[i]);
    timeRow->addWidget(sampleTimes_[i]);
    // A copy for the handler to capture by value; the loop variable is gone by the time a button
    // is clicked.
    const int ms = kSampleTimes[i];
    connect(sampleTimes_[i], &QRadioButton::clicked, this, [this, ms] { SetLongestSampleTime(ms); });
  }
  grid->addLayout(timeRow, 2, 0, 1, 4);

  auto* torques = new QGridLayout;
  torques->addWidget(torque1Check_, 0, 0);
  torques->addWidget(torque1_, 0, 1);
  torques->addWidget(torque1Label_, 0, 2);
  torques->addWidget(torque2Check_, 1, 0);
  torques->addWidget(torque2_, 1, 1);
  torques->addWidget(torque2Label_, 1, 2);
  torques->addWidget(currentFilter_, 2, 0);
  torques->addWidget(initialize_, 2, 1);
  grid->addLayout(torques, 3, 0, 1, 2);
  auto* identify = dolvimar::Named(new QPushButton(QStringLiteral("Identify"), this), kIdentify);
  grid->addWidget(identify, 3, 3, Qt::AlignRight | Qt::AlignTop);

  auto* taskGrid = new QGridLayout;
  for (int i = 0; i < 7; ++i) {
    taskTexts_[i] = dolvimar::Named(new QLabel(this), kTaskIds[i]);
    statusTexts_[i] = dolvimar::Named(new QLabel(this), kStatusIds[i]);
    taskGrid->addWidget(taskTexts_[i], i, 0);
    taskGrid->addWidget(statusTexts_[i], i, 1);
  }
  grid->addLayout(taskGrid, 4, 0, 1, 4);
  tasks_->setColumnCount(2);
  tasks_->setHeaderLabels({QStringLiteral("Task"), QStringLiteral("Status")});
  tasks_->setHeaderHidden(true);
  tasks_->setRootIsDecorated(false);
  tasks_->setSelectionBehavior(QAbstractItemView::SelectRows);
  // The list shares its grid cell with the label grid above, so one of the two has to stay hidden.
  // The labels are in use until ShowTaskList swaps them.
  tasks_->hide();
  grid->addWidget(tasks_, 4, 0, 1, 4);
  grid->addWidget(info_, 5, 0, 1, 4);
  grid->setRowStretch(4, 1);

  // The rules are tied to clicks, which setChecked does not cause. Code that sets a check box has
  // to call the rule itself if the field beside it is to follow, as OnSetActive does.
  connect(torque1Check_, &QCheckBox::clicked, this, &CKDV20DolvimarPage3::OnTorque1Rule);
  connect(torque2Check_, &QCheckBox::clicked, this, &CKDV20DolvimarPage3::OnTorque2Rule);
  connect(identify, &QPushButton::clicked, this, &CKDV20DolvimarPage3::OnIdentify);
}

// Searches the listed times for an exact match: 7 gives 8, while 12 is not listed and gives 45.
int CKDV20DolvimarPage3::DefaultTorque(int ms) {
  for (int i = 0; i < 10; ++i) {
    if (kSampleTimes[i] == ms) return kDefaultTorques[i];
  }
  return kOtherTorque;
}

void CKDV20DolvimarPage3::SetLongestSampleTime(int ms) {
  // Stored first, because ColourRows, reached through UpdateIdentificationState below, reads this
  // member.
  longestSampleTime_ = ms;
  // Until the page is first shown the value is only kept.
  if (!displayed_) return;
  int checked = 9;  // a value outside the list checks the last button
  for (int i = 0; i < 10; ++i) {
    if (kSampleTimes[i] == ms) checked = i;
  }
  sampleTimes_[checked]->setChecked(true);
  // Shows the real value even when no button fits it: 12 checks the last button, yet the field
  // reads 12.
  Put(fields_[kSampleTimeRow][kSetting], QString::asprintf("%i", ms));
  // While the torque check box is on, the percentage was chosen separately and must survive a
  // change of sample time. With the box off the field follows the table, so 7 ms sets it to 8.
  if (!torque1Check_->isChecked()) torque1_->SetInt(DefaultTorque(ms));
  UpdateIdentificationState();
}

// Keeps the lowest byte only, so the field gets 0 to 255: 300 becomes 44. SetTorque2 does the
// same.
void CKDV20DolvimarPage3::SetTorque1(int percent) { torque1_->SetInt(percent & 0xFF); }
int CKDV20DolvimarPage3::GetTorque1() const { return torque1_->GetInt(); }
void CKDV20DolvimarPage3::SetTorque2(int percent) { torque2_->SetInt(percent & 0xFF); }
int CKDV20DolvimarPage3::GetTorque2() const { return torque2_->GetInt(); }
void CKDV20DolvimarPage3::SetTorque1Check(bool on) { torque1Check_->setChecked(on); }
bool CKDV20DolvimarPage3::GetTorque1Check() const { return torque1Check_->isChecked(); }
void CKDV20DolvimarPage3::SetTorque2Check(bool on) { torque2Check_->setChecked(on); }
bool CKDV20DolvimarPage3::GetTorque2Check() const { return torque2Check_->isChecked(); }
void CKDV20DolvimarPage3::SetUseCurrentFilter(bool on) { currentFilter_->setChecked(on); }
bool CKDV20DolvimarPage3::GetUseCurrentFilter() const { return currentFilter_->isChecked(); }

void CKDV20DolvimarPage3::SetMeasuredPeakCurrent(float amperes) {
  Put(fields_[kPeakRow][kLast], QString::asprintf("%.2f", static_cast<double>(amperes)));
}
void CKDV20DolvimarPage3::SetMeasuredBandwidth(int hz) {
  Put(fields_[kFilterRow][kLast], QString::asprintf("%i Hz", hz));
}
void CKDV20DolvimarPage3::SetMeasuredIntDiv(int intDiv) {
  Put(fields_[kIntDivRow][kLast], QString::asprintf("%i", intDiv));
}
void CKDV20DolvimarPage3::SetMeasuredSampleTime(int ms) {
  Put(fields_[kSampleTimeRow][kLast], QString::asprintf("%i", ms));
}

// Changes over from the fixed labels to the list for good; nothing on this page brings the labels
// back.
void CKDV20DolvimarPage3::ShowTaskList() {
  for (QLabel* label : taskTexts_) label->hide();
  for (QLabel* label : statusTexts_) label->hide();
  tasks_->show();
  QPalette palette = tasks_->palette();
  // Gives the list the button colour as its background, so that it looks like part of the page and
  // not like an input field.
  palette.setColor(QPalette::Base, palette.color(QPalette::Button));
  tasks_->setPalette(palette);
}

void CKDV20DolvimarPage3::AddTask(const std::string& task, const std::string& status) {
  // The new item adds itself to the list, which owns it and deletes it in clear.
  new QTreeWidgetItem(tasks_, {Latin1Text(task), Latin1Text(status)});
  tasks_->resizeColumnToContents(0);
  tasks_->resizeColumnToContents(1);
}

void CKDV20DolvimarPage3::SetTaskStatus(int row, const std::string& status, bool last) {
  // With last set the row argument is ignored. On an empty list the index becomes -1, which finds
  // no item, so the call does nothing.
  const int index = last ? tasks_->topLevelItemCount() - 1 : row;
  QTreeWidgetItem* item = tasks_->topLevelItem(index);
  if (!item) return;
  item->setText(1, Latin1Text(status));
  tasks_->resizeColumnToContents(1);
}

// Writes the text to the label and also to list row n - 1 if that row exists, so the visible one
// of the two is right. Column 0 is the task, column 1 its status.
void CKDV20DolvimarPage3::ShowStaticText(QLabel* label, int n, int column, const std::string& text) {
  label->setText(Latin1Text(text));
  if (QTreeWidgetItem* item = tasks_->topLevelItem(n - 1)) item->setText(column, Latin1Text(text));
}

void CKDV20DolvimarPage3::SetTaskText(int n, const std::string& text) {
  // Numbers count from 1: n = 1 is the first label and the first list row. Anything outside 1 to 7
  // is ignored, which also guards the array index.
  if (n >= 1 && n <= 7) ShowStaticText(taskTexts_[static_cast<std::size_t>(n - 1)], n, 0, text);
}

void CKDV20DolvimarPage3::SetStatusText(int n, const std::string& text) {
  if (n >= 1 && n <= 7) ShowStaticText(statusTexts_[static_cast<std::size_t>(n - 1)], n, 1, text);
}

void CKDV20DolvimarPage3::RefreshComparison() {
  const IRecipeDesign& design = sheet_.Design();
  SetMeasuredPeakCurrent(design.GetMeasuredPeakCurrent());
  SetMeasuredBandwidth(design.GetMeasuredBandwidthHz());
  SetMeasuredIntDiv(design.GetMeasuredIntDiv());
  // The fraction is cut off for display; ColourRows compares the uncut value.
  SetMeasuredSampleTime(static_cast<int>(design.GetMeasuredSampleTime()));
  Put(fields_[kPeakRow][kSetting], QString::asprintf("%.2f A", static_cast<double>(sheet_.GetPeakCurrent())));
  Put(fields_[kFilterRow][kSetting], QString::asprintf("%i Hz", sheet_.GetBandwidthHz()));
  Put(fields_[kIntDivRow][kSetting], QString::asprintf("%i", sheet_.GetIntDiv()));
  // Does more than fill a cell: once the page has been displayed it also checks the button, sets
  // the message and the wizard buttons and colours the rows. The recipe cells may still be filled
  // afterwards, because the colours come from the numbers of the design and the sheet, not from
  // the fields' text.
  SetLongestSampleTime(static_cast<int>(sheet_.GetLongestSampleTime()));
  Put(fields_[kIntDivRow][kRecipe], QString::asprintf("%i", design.GetRecipeIntDiv()));
  Put(fields_[kSampleTimeRow][kRecipe], QString::asprintf("%i", static_cast<int>(design.GetRecipeSampleTimeMs())));
}

void CKDV20DolvimarPage3::UpdateIdentificationState() {
  const bool matches = sheet_.MeasurementMatchesSettings();
  info_->setText(QString::fromLatin1(matches ? kIdentified : kNotIdentified));
  // Next is offered only while the measurement fits the settings; otherwise the user has to
  // identify again or go back.
  sheet_.SetWizardButtons(matches ? CKDV20DolvimarSheet::kBack | CKDV20DolvimarSheet::kNext
                                  : CKDV20DolvimarSheet::kBack);
  ColourRows();
}

// Gives all three fields of a row one colour. The first two rows compare measurement and setting,
// the last two need the recipe to agree as well: with a setting and a measurement of 10 ms but a
// recipe of 5 ms the sample time row is dark red. Floats are compared exactly.
void CKDV20DolvimarPage3::ColourRows() {
  const IRecipeDesign& design = sheet_.Design();
  const auto longest = static_cast<float>(longestSampleTime_);
  const int intDiv = sheet_.GetIntDiv();
  const bool good[4] = {
      design.GetMeasuredPeakCurrent() == sheet_.GetPeakCurrent(),
      sheet_.GetBandwidthHz() == design.GetMeasuredBandwidthHz(),
      intDiv == design.GetMeasuredIntDiv() && design.GetRecipeIntDiv() == intDiv,
      design.GetMeasuredSampleTime() == longest && design.GetRecipeSampleTimeMs() == longest,
  };
  for (int row = 0; row < 4; ++row) {
    for (QLineEdit* field : fields_[row]) dolvimar::SetTextColour(field, good[row] ? dolvimar::kGood : dolvimar::kDarkRed);
  }
}

// Makes the torque editable while its box is checked. Unchecking throws away the typed value and
// puts back the default for the current sample time.
void CKDV20DolvimarPage3::OnTorque1Rule() {
  torque1_->setEnabled(torque1Check_->isChecked());
  if (!torque1Check_->isChecked()) torque1_->SetInt(DefaultTorque(longestSampleTime_));
}

void CKDV20DolvimarPage3::OnTorque2Rule() { torque2_->setEnabled(torque2Check_->isChecked()); }

void CKDV20DolvimarPage3::FirstDisplay() {
  // From here on SetLongestSampleTime works on the widgets instead of only storing the value.
  displayed_ = true;
  torque1Check_->setChecked(true);
  // Nothing on this page enables the box again, so from now on it changes through code alone:
  // SetTorque1Check or OnSetActive.
  torque1Check_->setEnabled(false);
  for (QLabel* label : taskTexts_) label->clear();
  for (QLabel* label : statusTexts_) label->clear();
  OnTorque2Rule();
}

// Switches the sample times apart from the other choices, since access level 1 may change only the
// former. The torque fields are left out because their check boxes govern them.
void CKDV20DolvimarPage3::EnableChoices(bool sampleTimes, bool others) {
  for (QRadioButton* button : sampleTimes_) button->setEnabled(sampleTimes);
  sampleTimeLabel_->setEnabled(sampleTimes);
  for (QWidget* w : std::initializer_list<QWidget*>{currentFilter_, torque2Check_, torque1Label_, torque2Label_}) {
    w->setEnabled(others);
  }
}

void CKDV20DolvimarPage3::OnSetActive() {
  // Runs before the access rules below, which therefore have the last word on the check boxes and
  // fields.
  RefreshComparison();
  const int access = sheet_.UserAccess();
  // Levels 0 and 1 work with fixed choices: filter and initialisation on, both torque boxes off.
  // Level 1 may still pick a sample time, level 0 may not.
  if (access == 0 || access == 1) {
    EnableChoices(access == 1, false);
    torque1_->setEnabled(false);
    torque2_->setEnabled(false);
    currentFilter_->setChecked(true);
    initialize_->setChecked(true);
    torque1Check_->setChecked(false);
    torque2Check_->setChecked(false);
  } else if (access == 2 || access == 3) {
    EnableChoices(true, true);
    initialize_->setChecked(true);
    OnTorque1Rule();
    OnTorque2Rule();
  }
  sheet_.OnStepChanged(3);
}

void CKDV20DolvimarPage3::OnIdentify() {
  // Old rows have to go first, as AddTask appends and SetTaskStatus addresses rows by position.
  tasks_->clear();
  // Passes both torque values along with their check states, so a value is handed over even when
  // its box is off.
  sheet_.StartIdentification(torque1Check_->isChecked(), torque1_->GetInt(), torque2Check_->isChecked(),
                             torque2_->GetInt(), currentFilter_->isChecked(), initialize_->isChecked());
}
