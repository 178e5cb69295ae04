/*
 * Drives the auto tuning page with mouse clicks and typed text against a simulated controller, and
 * checks the controls, the questions shown and the lines sent. Some tests script the controller's
 * answers. Others let a simulated motor compute them, and the expected filter writes are then
 * designed afresh with CFilter from the same motor. Remembered settings must be stored before the
 * page is made, because it reads them while it is built. A tune goes on in the event loop, so
 * whatever answers its prompts must be in place before the button is pressed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>

#include "app/CRegistry.h"
#include "parameters/CParameter.h"
#include "platform/Files.h"
#include "tests/setup/windows/KDV20PageFixture.h"
#include "tests/app/WhenItOpens.h"
#include "tuning/AutoTuneValues.h"
#include "tests/sim/SimPlant.h"
#include "tuning/windows/CAdvancedTuneDlg.h"
#include "tuning/CFilter.h"
#include "tuning/operations/CMachineAutoTune.h"
#include "tuning/windows/COkCancelAlwaysDlg.h"
#include "tuning/windows/CSaveResetTuneDLG.h"
#include "tuning/windows/CTuneProppage.h"

namespace {

namespace fs = std::filesystem;
using apptest::Click;
using apptest::KDV20PagesTest;
using apptest::Type;
using P = CTuneProppage;

// Builds six DATAn=value lines, each value raised by twice t. With t = 0 they run from DATA1=1 to
// DATA6=88; with t = 3 DATA1 would be 7.
std::vector<std::string> DataAnswer(int t) {
  const int samples[] = {1, 8, 28, 49, 70, 88};
  std::vector<std::string> lines;
  for (int i = 0; i < 6; ++i) lines.push_back("DATA" + std::to_string(i + 1) + "=" + std::to_string(samples[i] + 2 * t));
  return lines;
}

// The page's settings as a last session left them.
void Remember(std::initializer_list<std::pair<const char*, std::uint32_t>> values) {
  // Call this before Make, since the page takes its settings from the TUNE key in its constructor.
  // A name left out of the list is not written here, which is how the first test gets the page's
  // own default for the velocity.
  CRegistry tune;
  tune.Create("TUNE");
  for (const auto& [name, value] : values) tune.SetValue(name, value);
  tune.Flush();
}

// The page on a set of the simulated KDV2x, in a folder of its own for the
// tune's result file, with the tune's remembered values put back afterwards.
class AutoTuningPageTest : public KDV20PagesTest {
protected:
  // The old directory and the old tune values are taken in the initializer list, before the body
  // changes the directory, so the destructor has the true originals to put back.
  AutoTuningPageTest() : vital_(VitalValues()), directory_(platform::CurrentDirectory()) {
    platform::SetCurrentDirectory(h.settings.AppFolder());
  }
  // This body runs before the members are destroyed, so a page that a test leaves open is
  // destroyed after the directory and the values are back in place.
  ~AutoTuningPageTest() override {
    platform::SetCurrentDirectory(directory_);
    VitalValues() = vital_;
  }
  template <class T>
  T* At(int id) {
    // Dereferences page, so Make or Show must have run first, and nothing may look up a control
    // after page.reset().
    return Control<T>(*page, id);
  }
  void Make() { page = std::make_unique<CTuneProppage>(); }
  void Show(bool online) {
    // A failed ASSERT leaves only the function it stands in. The wrapper makes Show stop here too,
    // and callers wrap Show in the same way for the same reason.
    ASSERT_NO_FATAL_FAILURE(Connect());
    Make();
    ASSERT_NO_FATAL_FAILURE(Open(*page, online));
  }
  // Scripts fixed answers, so every DATA read gives the same six samples whatever torque was sent.
  // Tests that need answers depending on the torque use PlantTuningTest instead.
  void AnswerTheController() {
    kdv.Store().Set("MO", std::nullopt, "0");
    kdv.Store().Set("PR", std::nullopt, "4000");
    kdv.Reply("TUNE2", {"OK"});
    kdv.Reply("TUNE3=", {"TUNE3=0"});
    kdv.Reply("DATA", DataAnswer(0));
  }
  // Counts whole lines that are equal to the argument, over everything sent since the simulated
  // set began recording. Take the count before an action and compare when only that action
  // matters.
  int Sent(const std::string& line) const {
    return static_cast<int>(std::count(kdv.Commands().begin(), kdv.Commands().end(), line));
  }
  int Starting(const std::string& prefix) const {
    // rfind with position 0 can match only at the start of the string, which makes it a prefix
    // test that doesn't scan the rest of the line.
    return static_cast<int>(std::count_if(kdv.Commands().begin(), kdv.Commands().end(),
                                          [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
  }
  // Always at the first prompt of a tune, then Continue without saving.
  void RunTune(int button) {
    // The clicks are arranged before the button is pressed because the dialogs appear while the
    // tune is running. A tune first shows a prompt, so its Always click arranges the next one; a
    // recalculation has no prompt and goes straight to the save question.
    const auto goOn = [] { apptest::ClickWhenShown("IDCANCEL"); };
    if (button == P::kTune) {
      apptest::ClickWhenShown("id1189", goOn);
    } else {
      goOn();
    }
    QTest::mouseClick(At<QPushButton>(button), Qt::LeftButton);
    // RunUntil keeps the event loop turning until the page reports the end of the tune, and a tune
    // that hangs fails here after the limit instead of blocking the run.
    ASSERT_TRUE(h.RunUntil([&] { return !page->IsTuning(); }, 60000));
    Settle();
  }
  std::unique_ptr<CTuneProppage> page;

private:
  AutoTuneValues vital_;
  std::string directory_;
};

TEST_F(AutoTuningPageTest, SettingsOutOfRangeTakeTheirDefaultsAndGoBackAsThePageGoes) {
  // FILTER 11 and PREFILTER 20 are outside what the page accepts and fall back to defaults, while
  // the valid MAXTORQUE 50 is kept. MAXVELOCITY is absent and comes up as 4500.
  Remember({{"FILTER", 11}, {"PREFILTER", 20}, {"MAXTORQUE", 50}, {"CURRENTFILTER", 1}});
  Make();
  EXPECT_TRUE(At<QRadioButton>(1073)->isChecked()) << "speed 5";
  EXPECT_EQ(At<QSlider>(P::kSlider)->value(), 50);
  EXPECT_EQ(At<QLabel>(P::kLevelText)->text(), "50");
  EXPECT_EQ(At<COnlineEdit>(P::kMaxTorque)->text(), "50");
  EXPECT_EQ(At<COnlineEdit>(P::kMaxVelocity)->text(), "4500");
  EXPECT_TRUE(At<QCheckBox>(P::kCurrentFilter)->isChecked());
  EXPECT_FALSE(At<QPushButton>(P::kRecalculate)->isEnabled());
  EXPECT_EQ(At<QPlainTextEdit>(P::kStatus)->toPlainText(),
            "Press the 'Tune' button to calculate filter coefficients.\n");

  At<QRadioButton>(1077)->setChecked(true);
  At<QSlider>(P::kSlider)->setValue(75);
  At<COnlineEdit>(P::kMaxVelocity)->setText("3000");
  // Destroying the page is what writes its settings back, so the key is opened and read only after
  // this.
  page.reset();
  CRegistry tune;
  ASSERT_TRUE(tune.Open("TUNE"));
  EXPECT_EQ(tune.GetDWORD("FILTER", 0, 0, 100), 8u);
  EXPECT_EQ(tune.GetDWORD("PREFILTER", 0, 0, 100), 75u);
  EXPECT_EQ(tune.GetDWORD("MAXVELOCITY", 0, 0, 40000), 3000u);
  EXPECT_EQ(tune.GetDWORD("MAXTORQUE", 0, 0, 100), 50u);
}

TEST_F(AutoTuningPageTest, TheStatusBoxShowsTheLastTwoLinesWithoutTheirEnds) {
  Make();
  // The box already holds the opening hint. After two more lines the hint has dropped out, and the
  // line end of the newest line is gone as well, so the text doesn't finish on an empty line.
  page->ShowStatus("Reading motor data.\r\n");
  page->ShowStatus("Calculating filter coefficients.\r\n");
  EXPECT_EQ(At<QPlainTextEdit>(P::kStatus)->toPlainText(), "Reading motor data.\nCalculating filter coefficients.");
}

TEST_F(AutoTuningPageTest, ATuneRunsWithTheShownValuesAndOffersARecalculationForThem) {
  AnswerTheController();
  kdv.Store().Set("CP", std::nullopt, "9.0");
  ASSERT_NO_FATAL_FAILURE(Show(true));
  Type(At<COnlineEdit>(P::kMaxTorque), "50");
  ASSERT_NO_FATAL_FAILURE(RunTune(P::kTune));
  // 50 % of 1023 is 511.5, which goes out as 512. Halving after an overflow works differently:
  // 1023 becomes 511 in the plant test below.
  EXPECT_EQ(Sent("TTQ=512"), 1) << "50 % of 1023, rounded half up";
  EXPECT_GE(Sent("TUNE2"), 1);
  EXPECT_TRUE(h.questions.Saw("Filter Succesfully tuned"));
  QPushButton* recalculate = At<QPushButton>(P::kRecalculate);
  EXPECT_TRUE(recalculate->isEnabled()) << "the samples are kept";
  EXPECT_TRUE(At<QPushButton>(P::kTune)->isEnabled()) << "the tune gives the controls back";
  EXPECT_NE(At<QPlainTextEdit>(P::kStatus)->toPlainText().indexOf("Test Torque was"), -1);

  // The kept samples belong to the motor data they were measured with. Going back to 9.0 enables
  // the button again, so the page compares values and doesn't merely note that the field was
  // touched.
  Type(At<COnlineEdit>(P::kPeakCurrent), "8.5");
  EXPECT_FALSE(recalculate->isEnabled()) << "other motor data than the samples were taken with";
  Type(At<COnlineEdit>(P::kPeakCurrent), "9.0");
  EXPECT_TRUE(recalculate->isEnabled());

  // The tune has already sent these lines, so the recalculation is judged by the difference from
  // the counts taken here.
  const int tests = Sent("TUNE2");
  const int filters = Starting("VFACTOR=");
  ASSERT_NO_FATAL_FAILURE(RunTune(P::kRecalculate));
  EXPECT_EQ(Sent("TUNE2"), tests) << "a recalculation runs no test";
  EXPECT_EQ(Starting("VFACTOR="), filters + 1) << "the filter is sent again";
}

// A motor that overflows a six-sample test at full torque and not at half of it.
constexpr sim::SimPlant::Motor kMotor{0.5, 20.0, 150.0};

// Answers every prompt of a tune with OK and the save question with a button,
// and records the prompts and the status lines shown.
class TuneUser {
public:
  // The button name is kept as a pointer and the status box is captured by reference, so both must
  // outlive this object.
  TuneUser(QPlainTextEdit& status, const char* saveButton) : save_(saveButton) {
    // An interval of 0 fires on each pass of the event loop, including the nested loop of a modal
    // dialog. That is how a dialog gets answered while the code that opened it is still waiting.
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
    timer_.start();
    // The timer is the context object of this connection. It is the last member and so is
    // destroyed first, which cuts both connections before the vectors they fill are gone.
    QObject::connect(&status, &QPlainTextEdit::textChanged, &timer_, [this, &status] {
      // Takes the text after the last newline. This yields the newest status line because the box
      // drops the final line end.
      statusLines.push_back(status.toPlainText().section('\n', -1).toStdString());
    });
  }
  bool Showed(const std::string& line) const {
    return std::find(statusLines.begin(), statusLines.end(), line) != statusLines.end();
  }
  std::vector<std::string> prompts;
  std::vector<std::string> statusLines;
  int saveQuestions = 0;

private:
  // Runs on every tick and does nothing unless the active modal window is one of the two dialogs.
  // Each dialog is recorded before it is clicked, since the click closes it.
  void Look() {
    QWidget* window = QApplication::activeModalWidget();
    if (auto* prompt = qobject_cast<COkCancelAlwaysDlg*>(window)) {
      prompts.push_back(prompt->findChild<QLabel*>("id1190")->text().toStdString());
      QTest::mouseClick(prompt->findChild<QPushButton*>("IDOK"), Qt::LeftButton);
    } else if (auto* question = qobject_cast<CSaveResetTuneDLG*>(window)) {
      ++saveQuestions;
      QTest::mouseClick(question->findChild<QPushButton*>(save_), Qt::LeftButton);
    }
  }
  const char* save_;
  QTimer timer_;
};

// The DATA answer of the simulated motor to a six-value step test at a torque.
std::vector<std::string> DataAnswerAt(int torque) {
  sim::SimPlant plant(kMotor);
  plant.StepTest(torque, 6, 2.0);
  return plant.DataLines();
}

// The coefficient and VFACTOR writes CFilter designs for a DATA answer: its values in
// entries 1..6, entry 1 then the torque.
std::vector<std::string> FilterWrites(const std::vector<std::string>& answer, int torque, int filterSpeed, int level) {
  // Entry 0 holds the number of values, 6 for a six-line answer. A line such as DATA3=28 puts 28
  // into entry 3, so the answer must have fewer lines than kDataSize.
  std::array<float, CFilter::kDataSize> data{};
  data[0] = static_cast<float>(answer.size());
  for (std::size_t i = 0; i < answer.size(); ++i) data[i + 1] = std::stof(answer[i].substr(answer[i].find('=') + 1));
  // Must come after the loop, because it replaces the DATA1 value that the loop has just stored in
  // entry 1.
  data[1] = static_cast<float>(torque);
  CFilter filter;
  filter.Calculate(CMachineAutoTune::PoleRadius(filterSpeed), level, 256, data, level != 0);
  std::vector<std::string> writes;
  char text[64];
  for (const char* group : {"PPAR", "VPAR"}) {
    // Coefficients 5 to 27 of both groups give 46 lines, and VFACTOR makes 47. The tests compare
    // the list in order, so PPAR before VPAR and the four decimals are part of what is checked.
    for (int i = 5; i <= 27; ++i) {
      const auto index = static_cast<std::uint8_t>(i);
      const float v = group[0] == 'P' ? filter.GetPpar(index) : filter.GetVpar(index);
      std::snprintf(text, sizeof text, "%s%i=%.4f", group, i, static_cast<double>(v));
      writes.push_back(text);
    }
  }
  writes.push_back("VFACTOR=256");
  return writes;
}

// Here the simulated motor computes the DATA answers from the torque sent, so an overflow and the
// filter that follows from the samples can be checked from end to end.
class PlantTuningTest : public AutoTuningPageTest {
protected:
  PlantTuningTest() {
    kdv.SetPlant(kMotor);
    kdv.Store().Set("MO", std::nullopt, "0");
    kdv.Store().Set("PR", std::nullopt, "4000");
    kdv.Store().Set("CP", std::nullopt, "9.0");
    // Stored in the constructor so that it is in place before Show makes the page. The stored
    // FILTER is one more than the speed given to FilterWrites: 3 here goes with 2 in the first
    // test, and 8 would go with 7.
    Remember({{"FILTER", 3}, {"PREFILTER", 70}, {"USEPREFILTER", 1}, {"MAXTORQUE", 100}, {"CURRENTFILTER", 0}});
  }
  // The user answers whatever the press brings up.
  void Press(int button) {
    // Unlike RunTune this arranges no clicks, so a TuneUser must be alive or the first dialog
    // stays unanswered until the time limit.
    QTest::mouseClick(At<QPushButton>(button), Qt::LeftButton);
    ASSERT_TRUE(h.RunUntil([&] { return !page->IsTuning(); }, 60000));
    Settle();
  }
};

TEST_F(PlantTuningTest, ATuneHalvesAnOverflowingTorqueAndSendsTheFilterOfTheMeasuredSamples) {
  ASSERT_NO_FATAL_FAILURE(Show(true));
  const std::size_t before = Heard();
  TuneUser user(*At<QPlainTextEdit>(P::kStatus), "id4");
  ASSERT_NO_FATAL_FAILURE(Press(P::kTune));

  // 20% is one test of five done. The overflow adds a sixth, so the later prompts count 2, 3, 4
  // and 5 of six, cut to whole percent: 33, 50, 66 and 83.
  EXPECT_EQ(user.prompts, (std::vector<std::string>{
                              "Press OK to start next tunetest (0% complete)",
                              "Press OK to start next tunetest (20% complete)",
                              "Press OK to start next tunetest (33% complete)",
                              "Press OK to start next tunetest (50% complete)",
                              "Press OK to start next tunetest (66% complete)",
                              "Press OK to start next tunetest (83% complete)",
                          }))
      << "the overflow adds a prompt and a test";
  // The full torque of 1023 overflows in its first TUNE3 test, the torque is halved to 511, and
  // four more tests run at that value. The filter writes follow only after the last of them.
  std::vector<std::string> writes = {"CP=9.0000", "STIME=2.0000", "LOAD=1",
                                     "TDIR=" + std::to_string(set->Find("TDIR")->GetInt()), "CB14=0",
                                     "TTQ=1023", "TUNE3=6", "TTQ=511"};
  for (int test = 0; test < 4; ++test) writes.push_back("TUNE3=6");
  for (const std::string& w : FilterWrites(DataAnswerAt(511), 511, 2, 70)) writes.push_back(w);
  EXPECT_EQ(WritesSince(before), writes);
  // DATA, MS0 and RESET carry no value and are absent from the list of writes above, so they are
  // counted separately.
  EXPECT_EQ(Sent("DATA"), 4) << "no samples are read after the overflow";
  EXPECT_EQ(user.saveQuestions, 1);
  EXPECT_EQ(Sent("MS0"), 1) << "Save";
  EXPECT_EQ(Sent("RESET"), 0);
  EXPECT_TRUE(h.questions.Saw("Filter Succesfully tuned\r\nNotice that the Actual Position 'AP' has changed"));
  for (const char* line : {"Performing current filter experiments.", "Placing Poles and zeroes.",
                           "Sending Filter Data to KDV20.", "(0%)", "(48%)", "(51%)", "(100%)", "Test Torque was: 50.0%"})
    EXPECT_TRUE(user.Showed(line)) << line;
  // The last write is VFACTOR, so the one before it is VPAR27. Dropping the seven characters of
  // "VPAR27=" leaves the value to compare with the store.
  EXPECT_EQ(kdv.Store().Value("VPAR", 27), writes[writes.size() - 2].substr(7)) << "the controller holds the filter";
}

TEST_F(PlantTuningTest, ARecalculationSendsOnlyTheFilterOfTheKeptSamplesForTheNewSpeed) {
  ASSERT_NO_FATAL_FAILURE(Show(true));
  {
    // The inner scope ends this user before the next one starts. Otherwise two timers would answer
    // the same dialogs and both would record them.
    TuneUser user(*At<QPlainTextEdit>(P::kStatus), "IDCANCEL");
    ASSERT_NO_FATAL_FAILURE(Press(P::kTune));
  }
  ASSERT_TRUE(At<QPushButton>(P::kRecalculate)->isEnabled());
  // The speed is changed after the tune, and the button still works: the speed shapes the filter
  // design, not the measurement, so the samples remain usable.
  Click(At<QRadioButton>(1077));
  const std::size_t before = Heard();
  const std::size_t questions = h.questions.Texts().size();
  TuneUser user(*At<QPlainTextEdit>(P::kStatus), "IDCANCEL");
  ASSERT_NO_FATAL_FAILURE(Press(P::kRecalculate));

  EXPECT_EQ(WritesSince(before), FilterWrites(DataAnswerAt(511), 511, 7, 70)) << "the kept torque, the new pole radius";
  for (const char* read : {"PR", "MAXFREQ", "TUNE2", "DATA"})
    EXPECT_EQ(std::count(kdv.Commands().begin() + static_cast<long>(before), kdv.Commands().end(), read), 0) << read;
  EXPECT_TRUE(user.prompts.empty());
  EXPECT_EQ(user.saveQuestions, 1);
  EXPECT_EQ(h.questions.Texts().size(), questions) << "no success message for a recalculation";
  EXPECT_TRUE(At<QPushButton>(P::kRecalculate)->isEnabled()) << "the samples stay kept";
}

class OutOfRangeTorque : public AutoTuningPageTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(OutOfRangeTorque, IsRefusedBeforeAnythingIsSent) {
  ASSERT_NO_FATAL_FAILURE(Show(true));
  // The text is set directly on the field, so it is still there when Tune is pressed and the
  // refusal comes from the press. Text that is no number, such as x, gets the same message as a
  // number outside the limits.
  At<COnlineEdit>(P::kMaxTorque)->setText(GetParam());
  const std::size_t before = Heard();
  QTest::mouseClick(At<QPushButton>(P::kTune), Qt::LeftButton);
  Settle();
  EXPECT_TRUE(h.questions.Saw("Max test torque must be between 1 and 100"));
  EXPECT_FALSE(page->IsTuning());
  EXPECT_EQ(Heard(), before);
}

INSTANTIATE_TEST_SUITE_P(Torques, OutOfRangeTorque, ::testing::Values("0", "0.5", "101", "-5", "x"));

TEST_F(AutoTuningPageTest, RecalculateWithoutAKeptTuneAsksForATune) {
  ASSERT_NO_FATAL_FAILURE(Show(true));
  // The page keeps this button disabled while it has no samples. Enabling it by force reaches the
  // check made in the click itself.
  At<QPushButton>(P::kRecalculate)->setEnabled(true);
  QTest::mouseClick(At<QPushButton>(P::kRecalculate), Qt::LeftButton);
  EXPECT_TRUE(h.questions.Saw("You have to Retune with these settings!"));
  EXPECT_FALSE(page->IsTuning());
}

TEST_F(AutoTuningPageTest, OfflineOnlyTheMotorDataAndTheDirectionCanBeChanged) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  // Taken before the page is made and opened, so the final comparison also proves that opening
  // offline sends nothing.
  const std::size_t before = Heard();
  Make();
  ASSERT_NO_FATAL_FAILURE(Open(*page, false));
  for (int id : {P::kTune, P::kAdvanced}) EXPECT_FALSE(At<QPushButton>(id)->isEnabled()) << id;
  for (int id : {P::kUsePrefilter, P::kCurrentFilter}) EXPECT_FALSE(At<QCheckBox>(id)->isEnabled()) << id;
  EXPECT_FALSE(At<QRadioButton>(1069)->isEnabled());
  EXPECT_FALSE(At<QSlider>(P::kSlider)->isEnabled());
  EXPECT_TRUE(At<COnlineEdit>(P::kPeakCurrent)->isEnabled());
  EXPECT_TRUE(At<QRadioButton>(1144)->isEnabled());

  Type(At<COnlineEdit>(P::kPeakCurrent), "7.5");
  EXPECT_EQ(set->Find("CP")->GetText(), "7.5");
  Click(At<QRadioButton>(1144));
  EXPECT_EQ(set->Find("TDIR")->GetInt(), 2);
  EXPECT_TRUE(At<QRadioButton>(1144)->isChecked());
  EXPECT_FALSE(At<QRadioButton>(1124)->isChecked());
  EXPECT_TRUE(sheet.modified);
  // Lets pending events run first, so a line that was merely queued would still be caught by the
  // comparison.
  Settle();
  EXPECT_EQ(Heard(), before);
}

// The motor data are doubles: a number past their range is not taken, the
// field shows the value kept, and the user hears which field and what it takes.
TEST_F(AutoTuningPageTest, MotorDataPastTheirRangeAreRefusedAndSaid) {
  ASSERT_NO_FATAL_FAILURE(Show(false));
  // A 1 followed by 400 zeros is 1e400, well past the largest double of about 1.8e308.
  const std::string past = "1" + std::string(400, '0');
  for (const auto& [id, name] : {std::pair{P::kPeakCurrent, "CP"}, std::pair{P::kSampleTime, "STIME"}}) {
    SCOPED_TRACE(name);
    const std::string kept = set->Find(name)->GetText();
    h.questions.Clear();
    Type(At<COnlineEdit>(id), past.c_str());
    EXPECT_EQ(set->Find(name)->GetText(), kept);
    EXPECT_EQ(At<COnlineEdit>(id)->text().toStdString(), kept);
    ASSERT_EQ(h.questions.Texts().size(), 1u);
    const std::string& said = h.questions.Texts().front();
    EXPECT_EQ(said.rfind(std::string(name) + ": 1000", 0), 0u) << said;
    EXPECT_NE(said.find("The field takes -1.79769e+308 to 1.79769e+308."), std::string::npos) << said;
  }
  EXPECT_FALSE(sheet.modified);
}

TEST_F(AutoTuningPageTest, AMaxVelocityThatIsNoWholeNumberOfItsRangeIsRefusedAndSaid) {
  ASSERT_NO_FATAL_FAILURE(Show(false));
  COnlineEdit* field = At<COnlineEdit>(P::kMaxVelocity);
  const struct {
    const char* typed;
    bool taken;
  } cases[] = {{"3000", true}, {"32767", true}, {"0", true}, {"32768", false}, {"-5", false},
               {"12.5", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // Each accepted text becomes the value the next case must fall back to. After "0" is taken,
    // the three refused entries all have to leave "0" in the field.
    const QString kept = field->text();
    h.questions.Clear();
    Type(field, c.typed);
    if (c.taken) {
      EXPECT_EQ(field->text(), c.typed);
      EXPECT_TRUE(h.questions.Texts().empty());
      continue;
    }
    EXPECT_EQ(field->text(), kept);
    ASSERT_EQ(h.questions.Texts().size(), 1u);
    EXPECT_EQ(h.questions.Texts().front(),
              "Max. velocity (RPM): " + std::string(c.typed) + " is out of range.\r\nThe field takes 0 to 32767.");
  }
}

TEST_F(AutoTuningPageTest, ASheetThatGoesEndsTheTuneWithoutHearingFromIt) {
  AnswerTheController();
  ASSERT_NO_FATAL_FAILURE(Show(true));
  QTest::mouseClick(At<QPushButton>(P::kTune), Qt::LeftButton);
  // The click returns while the tune is still under way, with its first prompt not yet shown. This
  // is the moment at which the sheet is taken away.
  ASSERT_TRUE(page->IsTuning());
  page->Detach();
  EXPECT_FALSE(page->IsTuning());
  const std::size_t after = Heard();
  // Gives anything left over from the tune a chance to run, so that a late write or prompt would
  // show up below.
  Settle();
  EXPECT_EQ(WritesSince(after), std::vector<std::string>{}) << "the tune went with the sheet";
  EXPECT_EQ(Sent("TUNE2"), 0);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no prompt for a tune that went";
  EXPECT_FALSE(At<QPushButton>(P::kRecalculate)->isEnabled());
}

TEST(CAdvancedTuneDlg, ShowsTheFactorAsItsRadioAndTakesTheChosenOne) {
  // The index rises by one with each doubling from 16, so 64 gives 2 and 256 gives 4. 0 stands for
  // an automatic factor and shares index 0 with 16.
  const std::pair<int, int> indices[] = {{256, 4}, {128, 3}, {64, 2}, {16, 0}, {0, 0}};
  for (const auto& [vfactor, index] : indices) EXPECT_EQ(CAdvancedTuneDlg::IndexOf(vfactor), index) << vfactor;

  CAdvancedTuneDlg automatic(0, true);
  EXPECT_TRUE(automatic.findChild<QRadioButton*>("id1135")->isChecked()) << "an automatic factor opens at 16";
  EXPECT_FALSE(automatic.findChild<QRadioButton*>("id1135")->isEnabled());

  CAdvancedTuneDlg byHand(256, true);
  // A click without a position goes to the middle of the widget, which can miss the clickable part
  // of a wide check box. The point (6, 6) lands near its left edge. The click turns automatic off,
  // which enables the radios.
  QTest::mouseClick(byHand.findChild<QCheckBox*>("id1133"), Qt::LeftButton, {}, QPoint(6, 6));
  EXPECT_TRUE(byHand.findChild<QRadioButton*>("id1005")->isEnabled());
  byHand.findChild<QRadioButton*>("id1005")->setChecked(true);
  // The dialog is never run modally here; accept is called directly to take the choice, and the
  // results are read after it.
  byHand.accept();
  EXPECT_EQ(byHand.Vfactor(), 64);
  EXPECT_FALSE(byHand.Automatic());
}

}  // namespace
