/*
 * Drives steps two to five of the wizard through their widgets and compares the outcome with what
 * the fixture's design, operation, dialogs and questions objects recorded. Stored settings are put
 * in place before Open, and GoTo counts pages from zero, so GoTo(3) lands on step four. The
 * recorded calls pile up as pages are entered, which is why tests that compare a whole call list
 * clear it right before the action they examine.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QTreeWidget>

#include "tests/tuning/windows/DolvimarWizardKit.h"
#include "tuning/windows/CKDV20DolvimarPage2.h"
#include "tuning/windows/CKDV20DolvimarPage3.h"
#include "tuning/windows/CKDV20DolvimarPage4.h"
#include "tuning/windows/CKDV20DolvimarPage5.h"
#include "tuning/windows/DolvimarLook.h"

namespace {

using namespace dolvimartest;
using Sheet = CKDV20DolvimarSheet;
using Page2 = CKDV20DolvimarPage2;
using Page3 = CKDV20DolvimarPage3;
using Page4 = CKDV20DolvimarPage4;
using Page5 = CKDV20DolvimarPage5;

// Adds lookup by control number to the wizard fixture. The pages' widgets carry object names made
// of "id" and the number, so a test can reach them without accessors on the page.
class DolvimarPagesTest : public WizardFixture {
protected:
  // W must be the widget's class or a base of it: findChild gives null for a wrong type just as
  // for an unknown number, and the callers use the result unchecked.
  template <typename W>
  W* In(QWidget* page, int id) const {
    return page->findChild<W*>(QStringLiteral("id%1").arg(id));
  }
  QColor Colour(QWidget* page, int id) const { return dolvimar::TextColour(In<QWidget>(page, id)); }
  // As a click on the button's text: a radio button's own area is narrower than its cell.
  void ClickIn(QWidget* page, int id) const { In<QAbstractButton>(page, id)->click(); }
};

// Step 2

TEST_F(DolvimarPagesTest, SwitchingThePwmKeepsTheBandwidthListPosition) {
  Open();
  GoTo(1);
  Page2* page = sheet->Page2();
  sheet->SetIntDiv(1);
  sheet->SetBandwidthIndex(2);
  // The list position is what survives a PWM change, not the frequency: position 2 means 1000 Hz
  // at IntDiv 1 and 250 Hz at IntDiv 4.
  EXPECT_EQ(sheet->GetBandwidthHz(), 1000);
  ClickIn(page, Page2::kPwm5);
  EXPECT_EQ(sheet->GetIntDiv(), 4);
  EXPECT_EQ(In<QComboBox>(page, Page2::kBandwidth)->currentText(), "  250");
  EXPECT_EQ(sheet->GetBandwidthHz(), 250);
  ClickIn(page, Page2::kPwm5);  // already checked: nothing changes
  EXPECT_EQ(sheet->GetBandwidthIndex(), 2);
  ClickIn(page, Page2::kPwm20);
  EXPECT_EQ(In<QComboBox>(page, Page2::kBandwidth)->currentText(), "1000");
  ClickIn(page, Page2::kBiDir);
  EXPECT_EQ(sheet->GetTDIR(), 2);
}

TEST_F(DolvimarPagesTest, StepTwoReadsTheMeasurementTellsTheOperationAndNeverLeavesVmaxZero) {
  Open();
  GoTo(1);
  EXPECT_EQ(design->Count("LoadMeasurement"), 1);
  EXPECT_EQ(operation.steps, (std::vector<int>{1, 2}));
  In<QLineEdit>(sheet->Page2(), Page2::kMaxVelocity)->setText("0");
  Click(Sheet::kNextButton);
  // A zero is mended to 1 and the step goes on, unlike an empty field, which holds the wizard on
  // step two.
  EXPECT_EQ(In<QLineEdit>(sheet->Page2(), Page2::kMaxVelocity)->text(), "1");
  EXPECT_EQ(sheet->CurrentStep(), 2);
}

// A field emptied (by a refused paste, say) or left a lone sign or point
// would go on as 0; Next refuses it with a word, naming the field.
TEST_F(DolvimarPagesTest, NextRefusesANumberFieldThatHoldsNoNumber) {
  struct Case {
    int field;
    const char* text;
    const char* message;
  };
  // The last entry is all digits and still refused: 99999999999 is far above 2147483647, the
  // largest 32-bit int, so it does not convert.
  const Case cases[] = {
      {Page2::kMaxVelocity, "", "Please enter a number for Max. velocity."},
      {Page2::kMaxVelocity, "-", "Please enter a number for Max. velocity."},
      {Page2::kMaxVelocity, ".", "Please enter a number for Max. velocity."},
      {Page2::kPoles, "", "Please enter a number for Poles."},
      {Page2::kPeakCurrent, "-.", "Please enter a number for Peak current."},
      {Page2::kPulses, "", "Please enter a number for Puls. per rev."},
      {Page2::kUserAccess, "", "Please enter a number for UserAcces."},
      {Page2::kPulses, "99999999999", "Please enter a number for Puls. per rev."},
  };
  Open();
  GoTo(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.message) + " '" + c.text + "'");
    // The case before left its bad text in a field. Each turn starts from usable values again, so
    // that c.field is the only one Next can object to.
    ReadController();
    In<QLineEdit>(sheet->Page2(), Page2::kMaxVelocity)->setText("4500");
    In<QLineEdit>(sheet->Page2(), Page2::kUserAccess)->setText("0");
    // Must come after the two lines above: c.field can itself be kMaxVelocity or kUserAccess, and
    // their good values would then overwrite the bad text.
    In<QLineEdit>(sheet->Page2(), c.field)->setText(c.text);
    questions.Clear();
    Click(Sheet::kNextButton);
    EXPECT_EQ(sheet->CurrentStep(), 1);
    // Stops here on a wrong count, since front() on an empty list is undefined. Exactly one
    // message also means that the check ends at the first bad field or finds no other.
    ASSERT_EQ(questions.Texts().size(), 1u);
    EXPECT_EQ(questions.Texts().front(), c.message);
    EXPECT_EQ(In<QLineEdit>(sheet->Page2(), c.field)->text(), c.text) << "left for the user to mend";
  }
}

// Step 3

TEST_F(DolvimarPagesTest, ASampleTimeOutsideTheListChecksThirtyAndTakesTheOtherTorque) {
  Open();
  GoTo(2);
  Page3* page = sheet->Page3();
  page->SetLongestSampleTime(6);
  EXPECT_TRUE(In<QRadioButton>(page, 1010)->isChecked());
  // Checking the fallback radio does not alter the value: the settings row still shows the 6 that
  // was passed in.
  EXPECT_EQ(page->Field(Page3::kSampleTimeRow, Page3::kSetting)->text(), "6");
  EXPECT_EQ(page->GetTorque1(), 45);
}

// What step three allows at one user access level; sampleTimes covers the radios and their label
// together.
struct AccessCase {
  int access;
  bool sampleTimes;
  bool choices;  // current filter, second torque
  bool torque1Checked;
};

// Takes WithParamInterface rather than TestWithParam because the wizard fixture already brings in
// the test base class, which must not be inherited twice.
class StepThreeAccess : public DolvimarPagesTest, public ::testing::WithParamInterface<AccessCase> {};

TEST_P(StepThreeAccess, EnablesTheChoicesByUserAccess) {
  const AccessCase& c = GetParam();
  PutSetting("USERACCESS", c.access);
  // Stored as off, so a checked filter box at access 0 and 1 can only come from the access rule,
  // while access 2 and 3 show the stored value.
  PutSetting("USECURRENTFILTER", 0);
  Open();
  GoTo(2);
  Page3* page = sheet->Page3();
  EXPECT_EQ(In<QWidget>(page, 1008)->isEnabled(), c.sampleTimes);
  EXPECT_EQ(In<QWidget>(page, Page3::kSampleTimeLabel)->isEnabled(), c.sampleTimes);
  EXPECT_EQ(In<QWidget>(page, Page3::kCurrentFilter)->isEnabled(), c.choices);
  EXPECT_EQ(In<QWidget>(page, Page3::kTorque2Check)->isEnabled(), c.choices);
  EXPECT_EQ(In<QCheckBox>(page, Page3::kCurrentFilter)->isChecked(), !c.choices);
  EXPECT_TRUE(In<QCheckBox>(page, Page3::kInitialize)->isChecked());
  EXPECT_EQ(page->GetTorque1Check(), c.torque1Checked);
  EXPECT_FALSE(In<QWidget>(page, Page3::kTorque1Check)->isEnabled());
  // At access 0 the radios are disabled, and click() on a disabled button does nothing, so the
  // rest has nothing to test.
  if (!c.sampleTimes) return;
  ClickIn(page, 1008);  // "5"
  EXPECT_EQ(sheet->GetLongestSampleTime(), 5.0F);
  // The first torque depends on its check box: checked it is 100 whatever the sample time,
  // unchecked it follows the sample time, 15 for the 5 ms radio.
  EXPECT_EQ(page->GetTorque1(), c.torque1Checked ? 100 : 15);
}

// Access 1 opens only the sample times; the filter, the second torque and the fixed first torque
// start at 2, and 3 adds nothing on this page.
INSTANTIATE_TEST_SUITE_P(CKDV20DolvimarPage3, StepThreeAccess,
                         ::testing::Values(AccessCase{0, false, false, false}, AccessCase{1, true, false, false},
                                           AccessCase{2, true, true, true}, AccessCase{3, true, true, true}),
                         [](const auto& info) { return "Access" + std::to_string(info.param.access); });

TEST_F(DolvimarPagesTest, IdentifyPassesTheChoicesInOrder) {
  PutSetting("USERACCESS", 2);
  PutSetting("TORQUE2CHECK", 1);
  PutSetting("TORQUE2VAL", 30);
  Open();
  GoTo(2);
  sheet->ShowTestList();
  // A leftover row, so that the empty list at the end shows that Identify clears it before a new
  // run.
  sheet->AddTestRow("Task", "BUSY");
  ClickIn(sheet->Page3(), Page3::kIdentify);
  ASSERT_EQ(operation.identifications.size(), 1U);
  const auto& id = operation.identifications[0];
  EXPECT_TRUE(id.fixedTorque);
  // No first torque was stored; 100 is the fixed value that goes with the checked box at access 2.
  EXPECT_EQ(id.torque1, 100);
  EXPECT_TRUE(id.secondTorque);
  EXPECT_EQ(id.torque2, 30);
  EXPECT_TRUE(id.filter);
  EXPECT_TRUE(id.initialise);
  EXPECT_EQ(In<QTreeWidget>(sheet->Page3(), Page3::kTaskList)->topLevelItemCount(), 0);
}

TEST_F(DolvimarPagesTest, TheTestListTakesRowsAndStatuses) {
  Open();
  GoTo(2);
  sheet->ShowTestList();
  sheet->AddTestRow("Current filter", "BUSY");
  sheet->AddTestRow("Torque 1", "");
  // Both calls pass 0 as their first argument, and the flag decides the row: false writes to row
  // 0, true to row 1.
  sheet->SetTestStatus(0, "OK", false);
  sheet->SetTestStatus(0, "FAILED", true);
  auto* list = In<QTreeWidget>(sheet->Page3(), Page3::kTaskList);
  EXPECT_FALSE(list->isHidden());
  EXPECT_TRUE(In<QLabel>(sheet->Page3(), 1269)->isHidden());
  EXPECT_EQ(list->topLevelItem(0)->text(1), "OK");
  EXPECT_EQ(list->topLevelItem(1)->text(1), "FAILED");
}

// One set of measured and recipe values against the same settings. The order of green follows
// Page3::Row, so entry 0 is the peak row and entry 3 the sample time row.
struct RowCase {
  const char* legend;
  float peak;
  int bandwidthHz;
  int intDiv;
  int recipeIntDiv;
  float sampleTime;
  float recipeMs;
  bool green[4];  // peak, filter, intdiv, sample time
};

class StepThreeRows : public DolvimarPagesTest, public ::testing::WithParamInterface<RowCase> {};

// The settings: 2.50 A, "1000" Hz, IntDiv 1, 5 ms.
TEST_P(StepThreeRows, ColourEachRowGreenWhenItMatches) {
  const RowCase& c = GetParam();
  PutSetting("LONGESTSAMPLETIME", 5);
  Open();
  GoTo(1);
  sheet->SetPeakCurrent(2.5F);
  sheet->SetIntDiv(1);
  sheet->SetBandwidthIndex(2);
  // The measured and recipe values have to be in place before Next is clicked, as step three fills
  // and colours its rows when it is entered.
  design->measuredPeak = c.peak;
  design->measuredBandwidthHz = c.bandwidthHz;
  design->measuredIntDiv = c.intDiv;
  design->recipeIntDiv = c.recipeIntDiv;
  design->measuredSampleTime = c.sampleTime;
  design->recipeSampleTimeMs = c.recipeMs;
  Click(Sheet::kNextButton);
  Page3* page = sheet->Page3();
  // The three fields of a row share one colour, so a single mismatch turns the whole row red, the
  // matching fields included.
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 3; ++column) {
      EXPECT_EQ(dolvimar::TextColour(page->Field(Page3::Row(row), Page3::Column(column))),
                c.green[row] ? dolvimar::kGood : dolvimar::kDarkRed)
          << "row " << row << " column " << column;
    }
  }
  EXPECT_EQ(page->Field(Page3::kPeakRow, Page3::kSetting)->text(), "2.50 A");
  // The last column shows the measured bandwidth even without a measurement, then as "0 Hz".
  EXPECT_EQ(page->Field(Page3::kFilterRow, Page3::kLast)->text(), QString::asprintf("%i Hz", c.bandwidthHz));
}

// A row needs all its values to agree. In RecipeIntDiv the setting and the measurement are both 1
// but the recipe has 4, so the row is red; in RecipeSampleTime 5 ms stands against 2.
// NoMeasurement keeps its IntDiv row green because all three values are 1 there.
INSTANTIATE_TEST_SUITE_P(
    CKDV20DolvimarPage3, StepThreeRows,
    ::testing::Values(RowCase{"NoMeasurement", 0, 0, 1, 1, 0, 5, {false, false, true, false}},
                      RowCase{"AllEqual", 2.5F, 1000, 1, 1, 5, 5, {true, true, true, true}},
                      RowCase{"RecipeIntDiv", 2.5F, 1000, 1, 4, 5, 5, {true, true, false, true}},
                      RowCase{"RecipeSampleTime", 2.5F, 1000, 1, 1, 5, 2, {true, true, true, false}},
                      RowCase{"Bandwidth", 2.5F, 250, 1, 1, 5, 5, {true, false, true, true}}),
    [](const auto& info) { return std::string(info.param.legend); });

TEST_F(DolvimarPagesTest, StepThreeOffersNextOnlyForAMatchingIdentification) {
  Open();
  GoTo(1);
  design->matches = false;
  Click(Sheet::kNextButton);
  EXPECT_EQ(In<QLabel>(sheet->Page3(), Page3::kInfo)->text(),
            "The system has not been identified with these settings!");
  EXPECT_TRUE(Offered(Sheet::kBackButton));
  EXPECT_FALSE(Offered(Sheet::kNextButton));
  design->matches = true;
  // The page stays open here: finishing an identification has to renew the text and the buttons
  // without leaving step three and coming back.
  sheet->OnIdentificationDone();
  EXPECT_EQ(In<QLabel>(sheet->Page3(), Page3::kInfo)->text(), "Identification data for the system allready exist! ");
  EXPECT_TRUE(Offered(Sheet::kNextButton));
  EXPECT_EQ(design->Count("SweepSampleFactors"), 1);
  EXPECT_TRUE(questions.Saw("System Succesfully Identified\r\nNotice that the Actual Position 'AP' has changed"));
}

// Step 4

const std::vector<std::string> kDesignRun = {"WriteMeasurementFile", "RunDesign",       "IdentifySystem",
                                             "CheckParamsVfactor",   "ComputeVfactor", "ShowDesignFlags"};

// The calls of n complete design runs, one after another. Comparing against it checks the order
// within each run as well as the number of runs.
std::vector<std::string> Runs(int n) {
  std::vector<std::string> calls;
  for (int i = 0; i < n; ++i) calls.insert(calls.end(), kDesignRun.begin(), kDesignRun.end());
  return calls;
}

TEST_F(DolvimarPagesTest, StepFourDesignsInItsFixedOrderThenSweeps) {
  Open();
  GoTo(2);
  // Drops the calls made on the way to step three, so the list starts with the click on Next.
  design->calls.clear();
  Click(Sheet::kNextButton);
  // First display: the slider's new position, the prefilter rule; then the activation, whose
  // recipe rule designs at the chosen factor and shows the flags once more.
  std::vector<std::string> expected = Runs(3);
  expected.push_back("SweepSampleFactors");
  for (const std::string& call : Runs(1)) expected.push_back(call);
  expected.push_back("ShowDesignFlags");
  // Compared as a whole: three runs of 6 calls, the sweep, one more run and the extra flags make
  // 18 + 1 + 6 + 1 = 26 calls, and a missing, added or swapped one fails.
  EXPECT_EQ(design->calls, expected);
  EXPECT_EQ(operation.steps.back(), 4);
  EXPECT_TRUE(Offered(Sheet::kNextButton));
  EXPECT_EQ(In<QLineEdit>(sheet->Page4(), Page4::kLongestSampleTime)->text(), "1.000000");
  // The frequency is 1000 divided by the sample time in ms, here 1000 / 1.
  EXPECT_EQ(In<QLineEdit>(sheet->Page4(), Page4::kSampleFrequency)->text(), "1000.0000");
}

TEST_F(DolvimarPagesTest, AFailedDesignOffersBackAlone) {
  Open();
  GoTo(2);
  // Set before the click because entering step four already runs the design. The step is still
  // shown, only without a way forward.
  design->designPasses = false;
  Click(Sheet::kNextButton);
  EXPECT_TRUE(Offered(Sheet::kBackButton));
  EXPECT_FALSE(Offered(Sheet::kNextButton));
}

TEST_F(DolvimarPagesTest, TheSliderDesignsOncePerNewValueAndOnRelease) {
  Open();
  GoTo(3);
  auto* slider = In<QSlider>(sheet->Page4(), Page4::kSlider);
  // The count below relies on this start: were the slider at 76 already, the first setValue would
  // change nothing and one run would be missing.
  ASSERT_EQ(slider->value(), 75);
  design->calls.clear();
  slider->setSliderDown(true);
  for (int v = 76; v <= 80; ++v) {
    slider->setValue(v);
    EXPECT_EQ(In<QLineEdit>(sheet->Page4(), Page4::kPrefilterValue)->text(), QString::number(v));
  }
  slider->setValue(80);
  slider->setSliderDown(false);
  // The values 76 to 80 give five runs, the repeated 80 gives none because QSlider does not signal
  // an unchanged value, and the release adds the sixth.
  EXPECT_EQ(design->calls, Runs(6));
  EXPECT_EQ(sheet->PrefilterValue(), 80);
}

TEST_F(DolvimarPagesTest, ASampleFactorSetsTheFrequencyAndWithoutTheRecipeOnlyIdentifies) {
  PutSetting("LONGESTSAMPLETIME", 5);
  Open();
  GoTo(3);
  Page4* page = sheet->Page4();
  ClickIn(page, 1228);  // x 0.5
  // The factor scales the sample time, not the frequency: 5 ms x 0.5 is 2.5 ms, and 1000 / 2.5 is
  // 400.
  EXPECT_EQ(In<QLineEdit>(page, Page4::kSampleFrequency)->text(), "400.0000");
  EXPECT_EQ(sheet->SampleFactorIndex(), 4);
  design->calls.clear();
  ClickIn(page, Page4::kEnableRecipe);  // off
  // Without the recipe the system is identified but no controller is designed. The info text is
  // therefore emptied and Next withdrawn until a design has passed again.
  EXPECT_EQ(design->calls, (std::vector<std::string>{"WriteMeasurementFile", "IdentifySystem"}));
  EXPECT_TRUE(In<QWidget>(page, Page4::kFirstOrder)->isEnabled());
  EXPECT_EQ(In<QLabel>(page, Page4::kInfo)->text(), "");
  EXPECT_FALSE(Offered(Sheet::kNextButton));
  // The order radios are numbered in sequence from order 1, so an offset of 3 is order 4.
  ClickIn(page, Page4::kFirstOrder + 3);  // "4"
  EXPECT_EQ(sheet->SystemOrder(), 4);
  EXPECT_FALSE(Offered(Sheet::kNextButton));
  ClickIn(page, Page4::kEnableRecipe);  // on again: the recipe's order, a design, its flags
  EXPECT_FALSE(In<QWidget>(page, Page4::kFirstOrder)->isEnabled());
  EXPECT_TRUE(In<QRadioButton>(page, Page4::kFirstOrder + 3)->isChecked());
  EXPECT_TRUE(Offered(Sheet::kNextButton));
}

// Fault: a longest sample time of 0 divided by zero.
TEST_F(DolvimarPagesTest, NoLongestSampleTimeGivesNoSampleFrequency) {
  PutSetting("LONGESTSAMPLETIME", 0);
  Open();
  GoTo(3);
  EXPECT_EQ(In<QLineEdit>(sheet->Page4(), Page4::kSampleFrequency)->text(), "0.0000");
}

// What step four allows at one user access level. The first two flags concern enabling, while
// advanced concerns whether the button is shown at all.
struct DesignAccessCase {
  int access;
  bool reportAndEditor;
  bool plant;
  bool advanced;
};

class StepFourAccess : public DolvimarPagesTest, public ::testing::WithParamInterface<DesignAccessCase> {};

TEST_P(StepFourAccess, ShowsThePlantReportAndAdvancedByUserAccess) {
  const DesignAccessCase& c = GetParam();
  PutSetting("USERACCESS", c.access);
  Open();
  GoTo(3);
  Page4* page = sheet->Page4();
  EXPECT_EQ(In<QWidget>(page, Page4::kShowReport)->isEnabled(), c.reportAndEditor);
  EXPECT_EQ(In<QWidget>(page, Page4::kEditRecipe)->isEnabled(), c.reportAndEditor);
  EXPECT_EQ(In<QWidget>(page, Page4::kZerosLabel)->isEnabled(), c.plant);
  EXPECT_EQ(In<QWidget>(page, Page4::kPoles)->isEnabled(), c.plant);
  // Asks isHidden, the button's own state, rather than isVisible, which would also be false
  // whenever a parent is not on screen.
  EXPECT_EQ(!In<QWidget>(page, Page4::kAdvanced)->isHidden(), c.advanced);
}

// The report, the recipe editor and the plant fields open at access 2; the advanced button needs
// 3.
INSTANTIATE_TEST_SUITE_P(CKDV20DolvimarPage4, StepFourAccess,
                         ::testing::Values(DesignAccessCase{0, false, false, false},
                                           DesignAccessCase{1, false, false, false},
                                           DesignAccessCase{2, true, true, false}, DesignAccessCase{3, true, true, true}),
                         [](const auto& info) { return "Access" + std::to_string(info.param.access); });

TEST_F(DolvimarPagesTest, TheMarksAreGreenExactlyForTheMaskBits) {
  Open();
  // 0x0F0 has bits 4 to 7 set, and bit i belongs to the label kFirstMark + i, so marks 4 to 7 turn
  // green and the other six red.
  sheet->SetFactorMask(0x0F0);
  for (int i = 0; i < 10; ++i) {
    const QImage image = In<QLabel>(sheet->Page4(), Page4::kFirstMark + i)->pixmap().toImage();
    const QColor expected = i >= 4 && i <= 7 ? QColor(0, 128, 0) : QColor(255, 0, 0);
    // Samples the middle of the picture, where the mark's own colour is expected rather than its
    // edge or background.
    EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2), expected) << "factor index " << i;
  }
}

TEST_F(DolvimarPagesTest, TheInfoTextIsGreenOnlyForNoErrorsAndNoWarnings) {
  Open();
  // The first two texts differ only in the closing line break, and the one without it is red: the
  // match covers the whole text, line end included, not just its words.
  const std::pair<std::string, QColor> cases[] = {{"No Errors\nNo Warnings\r\n", dolvimar::kGood},
                                                  {"No Errors\nNo Warnings", dolvimar::kRed},
                                                  {"Error Calling Design Algorithm", dolvimar::kRed}};
  for (const auto& [text, colour] : cases) {
    sheet->SetInfoText(text);
    EXPECT_EQ(Colour(sheet->Page4(), Page4::kInfo), colour) << text;
  }
}

TEST_F(DolvimarPagesTest, TheDialogsOfStepFour) {
  PutSetting("USERACCESS", 3);
  Open();
  GoTo(3);
  Page4* page = sheet->Page4();
  // The answer is a radio index as AskCorrectionFactor returns it, so 1 stands for 25 percent.
  dialogs.correction = 1;
  ClickIn(page, Page4::kAdvanced);
  dialogs.correction.reset();
  ClickIn(page, Page4::kAdvanced);
  // The dialog is offered the percentage in force: 100 at first, then the 25 just chosen. The
  // second answer is empty, as after Cancel, and leaves 25 standing.
  EXPECT_EQ(dialogs.corrections, (std::vector<float>{100, 25}));
  EXPECT_EQ(page->CorrectionPercent(), 25);

  ClickIn(page, Page4::kShowReport);
  EXPECT_EQ(dialogs.reports, std::vector<std::string>{sheet->GetProjectFolder()});
  design->calls.clear();
  dialogs.compiles = true;
  ClickIn(page, Page4::kEditRecipe);
  EXPECT_EQ(dialogs.edited, std::vector<std::string>{sheet->GetProjectFolder()});
  EXPECT_EQ(design->Count("SweepSampleFactors"), 2) << "after the compile and again with the activation";
}

// Step 5

TEST_F(DolvimarPagesTest, SendAndSendAndSavePassTheChosenFilters) {
  Open();
  GoTo(4);
  Page5* page = sheet->Page5();
  EXPECT_TRUE(Offered(Sheet::kBackButton));
  EXPECT_FALSE(Offered(Sheet::kFinishButton));
  EXPECT_TRUE(Button(Sheet::kNextButton)->isHidden());
  EXPECT_FALSE(In<QWidget>(page, Page5::kProfile)->isEnabled());
  ClickIn(page, Page5::kSend);
  ClickIn(page, Page5::kVelocityFilter);
  ClickIn(page, Page5::kSendAndSave);
  ClickIn(page, Page5::kPositionFilter);
  ClickIn(page, Page5::kSend);  // neither: the operation answers that
  // Guards the indexing below; it also shows that a send with neither filter chosen still reaches
  // the operation instead of being stopped on the page.
  ASSERT_EQ(operation.sends.size(), 3U);
  // Both filters start chosen and each click on a filter toggles it: first both, then position
  // alone with save, then neither. The columns are ppar, vpar and save.
  const bool expected[3][3] = {{true, true, false}, {true, false, true}, {false, false, false}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(operation.sends[i].ppar, expected[i][0]) << i;
    EXPECT_EQ(operation.sends[i].vpar, expected[i][1]) << i;
    EXPECT_EQ(operation.sends[i].save, expected[i][2]) << i;
    EXPECT_EQ(operation.sends[i].sampleTime, 1.0F);
  }
  // Once for each of the three sends, the one without filters included.
  EXPECT_EQ(design->Count("ReadParams"), 3);
  ClickIn(page, Page5::kTest);
  EXPECT_TRUE(questions.Saw("Test"));
}

}  // namespace
