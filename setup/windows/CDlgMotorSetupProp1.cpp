/*
 * Collects the motor's basic figures and passes them to the wizard sheet when the page is left.
 * While the mean current is typed, a label shows the peak current that would stand in for an empty
 * CP. OnKillActive checks the fields, applies the same default and only then calls SetBasics, so a
 * refused page leaves the sheet's values alone.
 */
#include "setup/windows/CDlgMotorSetupProp1.h"

#include <cstdlib>

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include "app/CSingleLineEdit.h"
#include "platform/IQuestions.h"
#include "setup/windows/CMotorSetupWizardSheet.h"

namespace {

constexpr int kHintWidth = 80;

// As the C library reads it: an empty or wordy field is 0.
double RealOf(const QString& text) { return std::atof(text.toStdString().c_str()); }
int IntOf(const QString& text) { return std::atoi(text.toStdString().c_str()); }

}  // namespace

CDlgMotorSetupProp1::CDlgMotorSetupProp1(CMotorSetupWizardSheet* sheet) : sheet_(sheet) {
  setWindowTitle("Basics");
  auto* form = new QFormLayout(this);
  form->addRow(new QLabel("Fill out the required fields to proceed\r\nMarked with an asterix (*)", this));
  mean_ = AddEdit(kMeanCurrent);
  peak_ = AddEdit(kPeakCurrent);
  poles_ = AddEdit(kPoles);
  pulses_ = AddEdit(kPulses);
  hint_ = new QLabel(this);
  hint_->setObjectName(QStringLiteral("id%1").arg(kPeakHint));
  hint_->setMinimumWidth(kHintWidth);
  // Created without a parent; the form takes ownership when the row is added.
  auto* peakRow = new QHBoxLayout;
  peakRow->addWidget(peak_);
  peakRow->addWidget(hint_);
  form->addRow("CA (*)", mean_);
  form->addRow("CP", peakRow);
  form->addRow("POL (*)", poles_);
  form->addRow("PR", pulses_);
  // textChanged also fires when the text is set by code, so the hint follows that too.
  connect(mean_, &QLineEdit::textChanged, this, &CDlgMotorSetupProp1::OnMeanCurrentChanged);
}

QLineEdit* CDlgMotorSetupProp1::AddEdit(int id) {
  auto* edit = new CSingleLineEdit(this);
  edit->setObjectName(QStringLiteral("id%1").arg(id));
  return edit;
}

QString CDlgMotorSetupProp1::PeakHint(const QString& meanCurrent) {
  const double peak = 3 * RealOf(meanCurrent);
  // "2.5" gives "7.50"; an empty or wordy field reads as 0 and leaves the hint blank.
  return peak != 0 ? QString::asprintf("%.2f", peak) : QString();
}

void CDlgMotorSetupProp1::OnMeanCurrentChanged() { hint_->setText(PeakHint(mean_->text())); }

void CDlgMotorSetupProp1::OnSetActive() { sheet_->SetWizardButtons(CMotorSetupWizardSheet::kNext); }

bool CDlgMotorSetupProp1::OnKillActive() {
  const double mean = RealOf(mean_->text());
  // The range is checked on the real value first, so the integer conversion only meets text whose
  // value lies in 1..255. Text such as "0x10" reads as 16 here but as 0 there, and is refused.
  const double poles = RealOf(poles_->text());
  // POL is sent as a whole number of one byte; a current or count below zero means nothing.
  const bool polesOk = poles >= 1 && poles <= 255 && IntOf(poles_->text()) >= 1;
  // Written as !(mean > 0) so that a "nan", which atof accepts, is refused as well. Empty CP and
  // PR fields read as 0 and pass.
  if (!polesOk || !(mean > 0) || RealOf(peak_->text()) < 0 || IntOf(pulses_->text()) < 0) {
    platform::ShowMessage("Please fill out the required fields!");
    (!polesOk ? poles_ : mean_)->setFocus();
    return false;
  }
  double peak = RealOf(peak_->text());
  // An empty CP becomes three times the mean, 7.5 for 2.5. The factor must stay the same as in
  // PeakHint, or the hint would promise another value than the one stored.
  if (peak == 0) peak = 3 * mean;
  sheet_->SetBasics(static_cast<std::uint8_t>(IntOf(poles_->text())), static_cast<float>(mean),
                    static_cast<float>(peak), IntOf(pulses_->text()));
  return true;
}
