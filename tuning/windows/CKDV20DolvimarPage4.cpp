/*
 * Lets the user choose the sample-time factor, the prefilter and the system order, and runs the
 * design again after a change. The factor and order handlers read the radio buttons into two
 * indices with TakeData, run steps of the sheet's design object, and put the indices back on the
 * buttons with ShowData. The result of the design's last step decides whether the wizard offers
 * Next. OnSetActive repeats the whole sequence on entry and applies the user's access level after
 * the design steps.
 */
#include "tuning/windows/CKDV20DolvimarPage4.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include "app/COnlineEdit.h"
#include "app/FileNames.h"
#include "tuning/windows/CKDV20DolvimarSheet.h"
#include "tuning/windows/DolvimarLook.h"

namespace {

// The position in this table is the factor index used all over the page: the same index picks the
// button id in kFactorIds, the mark, and the bit in the factor mask. These are captions only; the
// number used in calculations comes from GetSampleFactor, so the two must keep the same order.
constexpr const char* kFactorTexts[10] = {"x 0.3", "0.35", "x 0.4", "x 0.45", "x 0.5",
                                          "x 0.6", "x 0.7", "x 0.8", "x 0.9", "x 1.0"};
// SetInfoText compares the whole text with this one, line ends included, so a different wording or
// ending turns the line red.
constexpr const char* kNoErrors = "No Errors\nNo Warnings\r\n";
// The "200%" caption beside the slider is written out separately and has to change together with
// this limit.
constexpr int kPrefilterMax = 200;
constexpr int kMarkSize = 14;
constexpr int kDiagramWidth = 90;
constexpr int kDiagramHeight = 50;

QPixmap Mark(bool passed) {
  QPixmap pixmap(kMarkSize, kMarkSize);
  // A new pixmap has undefined contents, so it is cleared before the disc is drawn; the corners
  // then show the page behind it.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  const QColor colour = passed ? QColor(0, 128, 0) : QColor(255, 0, 0);
  painter.setPen(colour);
  painter.setBrush(colour);
  painter.drawEllipse(1, 1, kMarkSize - 2, kMarkSize - 2);
  return pixmap;
}

// With id 0 the label is a plain caption and does not go through Named.
QLabel* Label(QWidget* parent, const char* text, int id = 0) {
  auto* label = new QLabel(QString::fromLatin1(text), parent);
  return id ? dolvimar::Named(label, id) : label;
}

}  // namespace

CKDV20DolvimarPage4::CKDV20DolvimarPage4(CKDV20DolvimarSheet& sheet)
    : sheet_(sheet),
      sampleFrequency_(dolvimar::Named(new COnlineEdit(this), kSampleFrequency)),
      longestSampleTime_(dolvimar::Named(new COnlineEdit(this), kLongestSampleTime)),
      zeros_(Label(this, "", kZeros)),
      poles_(Label(this, "", kPoles)),
      info_(Label(this, "", kInfo)),
      enableRecipe_(dolvimar::Named(new QCheckBox(QStringLiteral("Enable Varnelo"), this), kEnableRecipe)),
      usePrefilter_(dolvimar::Named(new QCheckBox(QStringLiteral("PreFilter"), this), kUsePrefilter)),
      prefilterValue_(dolvimar::Named(new COnlineEdit(this), kPrefilterValue)),
      slider_(dolvimar::Named(new QSlider(Qt::Horizontal, this), kSlider)),
      advanced_(dolvimar::Named(new QPushButton(QStringLiteral("&Advanced"), this), kAdvanced)),
      showReport_(dolvimar::Named(new QPushButton(QStringLiteral("Show Report"), this), kShowReport)),
      editRecipe_(dolvimar::Named(new QPushButton(QStringLiteral("Edit Varnelo"), this), kEditRecipe)),
      zerosLabel_(Label(this, "System Zeroes:", kZerosLabel)),
      polesLabel_(Label(this, "System Poles:", kPolesLabel)),
      diagram_(dolvimar::Named(new QWidget(this), kDiagram)) {
  setWindowTitle(QStringLiteral("Varnelo Tuning - Step 4"));
  for (COnlineEdit* edit : {sampleFrequency_, longestSampleTime_, prefilterValue_}) edit->setReadOnly(true);
  prefilterValue_->setEnabled(false);
  slider_->setEnabled(false);
  // Stays hidden until ApplyUserAccess finds access level 3.
  advanced_->hide();
  for (QLabel* text : {zeros_, poles_, info_}) {
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  }
  // The design's flags take a few lines.
  info_->setMinimumHeight(3 * info_->fontMetrics().lineSpacing());
  diagram_->setFixedSize(kDiagramWidth, kDiagramHeight);

  // The factor and order buttons share one parent, and Qt would otherwise treat them as a single
  // exclusive set. A group for each lets one factor and one order be checked at the same time.
  auto* factorGroup = new QButtonGroup(this);
  auto* factorBox = new QGridLayout;
  for (int i = 0; i < 10; ++i) {
    factors_[i] = dolvimar::Named(new QRadioButton(QString::fromLatin1(kFactorTexts[i]), this), kFactorIds[i]);
    marks_[i] = dolvimar::Named(new QLabel(this), kFirstMark + i);
    factorGroup->addButton(factors_[i], i);
    factorBox->addWidget(factors_[i], 0, i);
    factorBox->addWidget(marks_[i], 1, i, Qt::AlignHCenter);
    // A click emits this signal but setChecked does not, so ShowData can check buttons without
    // starting the handler again.
    connect(factors_[i], &QRadioButton::clicked, this, &CKDV20DolvimarPage4::OnSampleFactor);
  }
  auto* orderGroup = new QButtonGroup(this);
  auto* orderRow = new QHBoxLayout;
  orderRow->addWidget(Label(this, "System Order:"));
  for (int i = 0; i < 5; ++i) {
    orders_[i] = dolvimar::Named(new QRadioButton(QString::number(i + 1), this), kFirstOrder + i);
    orderGroup->addButton(orders_[i], i);
    orderRow->addWidget(orders_[i]);
    connect(orders_[i], &QRadioButton::clicked, this, &CKDV20DolvimarPage4::OnSystemOrder);
  }
  // Needs the labels made in the loop above; it gives each factor a red mark until a real mask
  // arrives.
  SetFactorMask(0);

  auto* grid = new QGridLayout(this);
  grid->addWidget(dolvimar::MakeHeading(this, QStringLiteral("Choose settings and press 'Next' to send data.")), 0,
                  0, 1, 6);
  grid->addWidget(Label(this, "Sample Freq."), 1, 0);
  grid->addWidget(sampleFrequency_, 1, 1);
  grid->addWidget(Label(this, "Hz"), 1, 2);
  grid->addWidget(Label(this, "Longest Sampletime"), 1, 3);
  grid->addWidget(longestSampleTime_, 1, 4);
  grid->addWidget(Label(this, "mS"), 1, 5);
  grid->addWidget(Label(this, "Sample Time Factor", 1298), 2, 0, 1, 6);
  grid->addLayout(factorBox, 3, 0, 1, 6);
  grid->addWidget(enableRecipe_, 4, 0, 1, 2);
  grid->addLayout(orderRow, 4, 2, 1, 4);
  auto* prefilter = new QGridLayout;
  prefilter->addWidget(usePrefilter_, 0, 0);
  prefilter->addWidget(prefilterValue_, 0, 1);
  prefilter->addWidget(Label(this, "0%", 1299), 1, 0);
  prefilter->addWidget(slider_, 1, 1, 1, 2);
  prefilter->addWidget(Label(this, "200%", 1300), 1, 3);
  prefilter->addWidget(Label(this, "Zero Compens."), 2, 0);
  prefilter->addWidget(Label(this, "Pole Compens."), 2, 3);
  prefilter->addWidget(diagram_, 1, 4, 2, 1);
  grid->addLayout(prefilter, 5, 0, 1, 6);
  grid->addWidget(zerosLabel_, 6, 0);
  grid->addWidget(zeros_, 6, 1, 1, 5);
  grid->addWidget(polesLabel_, 7, 0);
  grid->addWidget(poles_, 7, 1, 1, 5);
  grid->addWidget(Label(this, "Info:", 1304), 8, 0);
  grid->addWidget(info_, 8, 1, 1, 5);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(advanced_);
  buttons->addStretch();
  buttons->addWidget(showReport_);
  buttons->addWidget(editRecipe_);
  grid->addLayout(buttons, 9, 0, 1, 6);
  grid->setRowStretch(10, 1);

  slider_->setRange(0, kPrefilterMax);
  connect(enableRecipe_, &QCheckBox::clicked, this, &CKDV20DolvimarPage4::OnEnableRecipe);
  connect(usePrefilter_, &QCheckBox::clicked, this, &CKDV20DolvimarPage4::OnUsePrefilter);
  // Unlike clicked, valueChanged also fires when code moves the slider, so setValue in
  // FirstDisplay can reach OnSliderMoved.
  connect(slider_, &QSlider::valueChanged, this, &CKDV20DolvimarPage4::OnSliderMoved);
  connect(slider_, &QSlider::sliderReleased, this, &CKDV20DolvimarPage4::Design);
  connect(advanced_, &QPushButton::clicked, this, &CKDV20DolvimarPage4::OnAdvanced);
  connect(editRecipe_, &QPushButton::clicked, this, &CKDV20DolvimarPage4::OnEditRecipe);
  connect(showReport_, &QPushButton::clicked, this, &CKDV20DolvimarPage4::OnShowReport);
}

// Values

void CKDV20DolvimarPage4::SetZerosText(const std::string& text) { zeros_->setText(Latin1Text(text)); }
void CKDV20DolvimarPage4::SetPolesText(const std::string& text) { poles_->setText(Latin1Text(text)); }

void CKDV20DolvimarPage4::SetInfoText(const std::string& text) {
  info_->setText(Latin1Text(text));
  dolvimar::SetTextColour(info_, text == kNoErrors ? dolvimar::kGood : dolvimar::kRed);
}

// Bit i belongs to factor i, and a set bit gives a green mark. A mask of 5 (binary 101) marks
// indices 0 and 2, "x 0.3" and "x 0.4", green and the other eight red. Bits above 9 are stored but
// not shown.
void CKDV20DolvimarPage4::SetFactorMask(std::uint16_t mask) {
  factorMask_ = mask;
  for (int i = 0; i < 10; ++i) marks_[i]->setPixmap(Mark((mask >> i & 1U) != 0));
}

void CKDV20DolvimarPage4::SetEnableRecipe(bool on) { enableRecipe_->setChecked(on); }
bool CKDV20DolvimarPage4::GetEnableRecipe() const { return enableRecipe_->isChecked(); }
void CKDV20DolvimarPage4::SetUsePrefilter(bool on) { usePrefilter_->setChecked(on); }
bool CKDV20DolvimarPage4::GetUsePrefilter() const { return usePrefilter_->isChecked(); }
void CKDV20DolvimarPage4::SetPrefilterValue(int value) { prefilterValue_->SetInt(value); }
int CKDV20DolvimarPage4::GetPrefilterValue() const { return prefilterValue_->GetInt(); }

// If no button of a group is checked, its index keeps the value it had, so a factor index of -1
// stays -1.
void CKDV20DolvimarPage4::TakeData() {
  for (int i = 0; i < 10; ++i) {
    if (factors_[i]->isChecked()) sampleFactorIndex_ = i;
  }
  for (int i = 0; i < 5; ++i) {
    if (orders_[i]->isChecked()) systemOrderIndex_ = i;
  }
}

// An index out of range, such as -1, leaves the buttons as they are.
void CKDV20DolvimarPage4::ShowData() {
  if (sampleFactorIndex_ >= 0 && sampleFactorIndex_ < 10) factors_[sampleFactorIndex_]->setChecked(true);
  if (systemOrderIndex_ >= 0 && systemOrderIndex_ < 5) orders_[systemOrderIndex_]->setChecked(true);
}

// The design

void CKDV20DolvimarPage4::Design() {
  // ShowDesignFlags comes last because its result sets the wizard buttons: Next is offered only
  // when it returns true. The results of the earlier steps, if they have one, are not looked at
  // here.
  IRecipeDesign& design = sheet_.Design();
  design.WriteMeasurementFile();
  design.RunDesign();
  design.IdentifySystem();
  design.CheckParamsVfactor();
  design.ComputeVfactor();
  const bool passed = design.ShowDesignFlags();
  sheet_.SetWizardButtons(passed ? CKDV20DolvimarSheet::kBack | CKDV20DolvimarSheet::kNext
                                 : CKDV20DolvimarSheet::kBack);
}

void CKDV20DolvimarPage4::OnSampleFactor() {
  TakeData();
  IRecipeDesign& design = sheet_.Design();
  // The time is in milliseconds, hence the 1000 in the frequency: 4 ms with a factor of 0.5 gives
  // 1000 / 4 / 0.5 = 500, shown as "500.0000" Hz.
  const float longest = sheet_.GetLongestSampleTime();
  // No sample time gives no frequency rather than a division by zero.
  const float frequency = longest > 0 ? 1000.0F / longest / design.GetSampleFactor(sampleFactorIndex_) : 0.0F;
  sampleFrequency_->SetText(QString::asprintf("%.4f", static_cast<double>(frequency)).toStdString());
  if (enableRecipe_->isChecked()) {
    Design();
  } else {
    // Without the recipe only the plant shows; the wizard cannot go on.
    design.WriteMeasurementFile();
    design.IdentifySystem();
    sheet_.SetWizardButtons(CKDV20DolvimarSheet::kBack);
  }
  ShowData();
}

// With the recipe on, the order comes from the sheet and the user cannot pick one. The sheet
// counts orders from 1 and the buttons from 0, so order 3 is index 2. Only access levels 2 and 3
// have the report and edit buttons follow the check box.
void CKDV20DolvimarPage4::EnableRecipeRule() {
  const bool on = enableRecipe_->isChecked();
  for (QRadioButton* order : orders_) order->setEnabled(!on);
  const int access = sheet_.UserAccess();
  if (access == 2 || access == 3) {
    showReport_->setEnabled(on);
    editRecipe_->setEnabled(on);
  }
  if (on) {
    systemOrderIndex_ = sheet_.SystemOrder() - 1;
  } else {
    SetInfoText("");
  }
}

void CKDV20DolvimarPage4::OnEnableRecipe() {
  TakeData();
  EnableRecipeRule();
  // Must come before OnSampleFactor, which starts by reading the buttons again: an order index
  // just taken from the sheet but not yet on its button would be overwritten by the old choice.
  ShowData();
  OnSampleFactor();
  if (enableRecipe_->isChecked()) sheet_.Design().ShowDesignFlags();
}

void CKDV20DolvimarPage4::OnSystemOrder() {
  TakeData();
  sheet_.SetSystemOrder(systemOrderIndex_ + 1);
  OnSampleFactor();
  // The order is read back after the design steps, so the button shows what the sheet now holds
  // even if that differs from the click.
  systemOrderIndex_ = sheet_.SystemOrder() - 1;
  ShowData();
}

void CKDV20DolvimarPage4::OnUsePrefilter() {
  prefilterValue_->setEnabled(usePrefilter_->isChecked());
  slider_->setEnabled(usePrefilter_->isChecked());
  Design();
}

// Each new position designs once; the release designs again.
void CKDV20DolvimarPage4::OnSliderMoved(int value) {
  // The field is filled before Design runs, so GetPrefilterValue already returns the new position
  // during the design.
  prefilterValue_->SetInt(value);
  if (value == lastSliderValue_) return;
  lastSliderValue_ = value;
  Design();
}

// The dialogs

void CKDV20DolvimarPage4::OnAdvanced() {
  const auto index = sheet_.Dialogs().AskCorrectionFactor(static_cast<float>(correctionPercent_));
  // An empty or out-of-range answer keeps the old percentage; index 3 selects 75. The calculation
  // below runs again in either case.
  if (index && *index >= 0 && *index < 5) correctionPercent_ = kCorrections[*index];
  OnSampleFactor();
}

void CKDV20DolvimarPage4::OnEditRecipe() {
  const bool compiled = sheet_.Dialogs().EditRecipe(sheet_.GetProjectFolder());
  sheet_.CheckProjectFile(sheet_.GetProjectFile());
  if (compiled) sheet_.Design().SweepSampleFactors();
  // Goes through the full entry sequence again, whether or not the recipe compiled, so the page
  // reflects the project file just checked.
  OnSetActive();
}

void CKDV20DolvimarPage4::OnShowReport() { sheet_.Dialogs().ShowReport(sheet_.GetProjectFolder()); }

// Showing the page

void CKDV20DolvimarPage4::FirstDisplay() {
  // The slider clamps to its range: a stored 250 becomes 200, and if that moves the slider,
  // OnSliderMoved writes 200 back to the field. The Design call at the end is still needed, since
  // a slider already in position sends no signal.
  slider_->setValue(prefilterValue_->GetInt());
  prefilterValue_->setEnabled(usePrefilter_->isChecked());
  slider_->setEnabled(usePrefilter_->isChecked());
  Design();
}

void CKDV20DolvimarPage4::OnSetActive() {
  // Only a starting state; Design and OnEnableRecipe below set the buttons again from their
  // results.
  sheet_.SetWizardButtons(CKDV20DolvimarSheet::kBack | CKDV20DolvimarSheet::kNext);
  sheet_.OnStepChanged(4);
  longestSampleTime_->SetText(QString::asprintf("%f", static_cast<double>(sheet_.GetLongestSampleTime())).toStdString());
  Design();
  sheet_.Design().SweepSampleFactors();
  OnEnableRecipe();
  // Has to follow the design steps, because for levels 0 and 1 it clears the zeros, poles and info
  // texts.
  ApplyUserAccess();
  ShowData();
}

// Levels 0 and 1 lose the report, the recipe editor and the plant's details; 2 and 3 get them, and
// only 3 sees the Advanced button. Other levels change nothing.
void CKDV20DolvimarPage4::ApplyUserAccess() {
  const int access = sheet_.UserAccess();
  if (access == 0 || access == 1) {
    for (QWidget* w : std::initializer_list<QWidget*>{showReport_, editRecipe_, zerosLabel_, polesLabel_, zeros_, poles_}) {
      w->setEnabled(false);
    }
    advanced_->hide();
    for (QLabel* text : {zeros_, poles_}) text->clear();
    SetInfoText("");
    return;
  }
  if (access != 2 && access != 3) return;
  if (enableRecipe_->isChecked()) {
    showReport_->setEnabled(true);
    editRecipe_->setEnabled(true);
  }
  for (QWidget* w : std::initializer_list<QWidget*>{zerosLabel_, polesLabel_, zeros_, poles_}) w->setEnabled(true);
  advanced_->setVisible(access == 3);
}

void CKDV20DolvimarPage4::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  // The diagram widget only reserves the space; the page paints beneath it, in its own
  // coordinates. The two shapes meet along the horizontal middle line, and their outer edge rises
  // from bottom left through the centre to top right.
  const QRect r = diagram_->geometry();
  const QPoint centre = r.center();
  QPainter painter(this);
  const QColor blue(0, 0, 255);
  painter.setPen(QPen(blue, 1));
  painter.setBrush(blue);
  painter.drawPolygon(QPolygon({r.bottomLeft(), centre, QPoint(r.right(), centre.y()), r.bottomRight()}));
  painter.setPen(QPen(dolvimar::kDarkRed, 1));
  painter.setBrush(dolvimar::kDarkRed);
  painter.drawPolygon(QPolygon({centre, QPoint(r.right(), centre.y()), r.topRight()}));
}
