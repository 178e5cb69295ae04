/*
 * Runs the recipe-tuning operation against a simulated controller and checks what goes out on the
 * line, what the wizard is told and which messages the user gets. The fixture scripts the
 * controller's replies, starts the operation and lets the harness run until the wizard is idle or
 * the operation has ended; the tests then compare command lists, sheet calls and records. Many
 * cases vary one reply, one setting or one answer through parameterised suites. Replies, settings
 * and expected questions have to be in place before the step that uses them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <utility>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/machines/OperationTestKit.h"
#include "tests/tuning/operations/RecipeTuningKit.h"
#include "tuning/operations/CMachineReceptTuning.h"
#include "tuning/operations/IAutoTuneDialogs.h"
#include "tuning/operations/ICurrentFilterStarter.h"

namespace {

using recipetest::RecordingDolvimarSheet;
using recipetest::RecordingWindows;
using recipetest::SheetRecord;
using recipetest::WindowsRecord;
using Lines = std::vector<std::string>;

// Keeps the child's parent so that the test decides how the child ends.
struct RecordingStarter : ICurrentFilterStarter {
  void StartOptimization(CControllerBus*, std::uint8_t, int bandwidth, std::uint8_t pwm, CParameters* set,
                         CMachine& p) override {
    bandwidthIndex = bandwidth;
    pwm5kHz = pwm;
    parameters = set;
    // A non-null parent doubles as the sign that the child was started; tests wait for it or look
    // for it on a tick, then call OnAnswer for success or Abort for failure.
    parent = &p;
    ++started;
  }
  // -1 marks a value not passed yet, since 0 is a valid bandwidth index and a valid PWM flag.
  int bandwidthIndex = -1;
  int pwm5kHz = -1;
  CParameters* parameters = nullptr;
  CMachine* parent = nullptr;
  int started = 0;
};

// The DATA answer of one test: the count, then samples base + n for n = 2..201.
Lines DataAnswer(float base) {
  // Index 1 carries the count of 201, not a sample, which is why the loop starts at 2 and yields
  // 200 samples.
  Lines lines{"DATA1=201"};
  for (int n = 2; n <= 201; ++n) {
    char text[32];
    // One decimal fixes the exact text of a line, so base 0 gives "DATA5=5.0"; a test below erases
    // that sample by its full text.
    std::snprintf(text, sizeof text, "DATA%i=%.1f", n, static_cast<double>(base + static_cast<float>(n)));
    lines.push_back(text);
  }
  return lines;
}

class RecipeTuningOperationTest : public ::testing::Test {
protected:
  void SetUp() override {
    kdv_ = &o.Kdv(address_);
    // The defaults of an undisturbed run: mode 0 and no running program let the start guards pass
    // without a question, a TUNE3 of 0 is a test without overflow, and DATA answers with the full
    // 200 samples.
    kdv_->Store().Set("MO", std::nullopt, "0");
    kdv_->Reply("PROGSTAT", {"PROGSTAT=0"});
    kdv_->Reply("TUNE3=", {"TUNE3=0"});
    kdv_->Reply("DATA", DataAnswer(0));
  }
  void TearDown() override {
    // Cleared first, because a callback set by a test may refer to that test's locals, which are
    // gone by now, and the run below would still call it.
    o.afterTick = nullptr;
    if (Alive()) op_->Abort();
    o.h.RunFor(5);
  }

  // op_ keeps its value after the operation has ended, so the end count decides whether it may
  // still be used.
  bool Alive() const { return op_ && windowsRecord.ended == 0; }
  // Started and run until the wizard waits for the user, or the operation ended.
  void Start() {
    op_ = new CMachineReceptTuning(o.Bus(), address_, windows, &starter);
    op_->Start();
    Settle();
  }
  bool Settle(int maxMs = 60000) {
    // The end count is tested first so that GetState is not called on an operation that has ended.
    // An enabled wizard alone is not enough: the operation also has to be back in state 0, the
    // idle state.
    return o.RunUntil([&] { return windowsRecord.ended > 0 || (sheetRecord.enabled && op_->GetState() == 0); },
                      maxMs);
  }
  bool Idle() const { return Alive() && op_->GetState() == 0 && sheetRecord.enabled; }
  // The controller takes a lock from someone else: nobody holds it.
  bool Unlocked() {
    // Takes the lock as a different holder, o.idle, and gives it back at once so that the
    // operation under test is not kept out by the check itself.
    if (!o.Bus()->Lock(0, &o.idle)) return false;
    o.Bus()->Unlock(0, &o.idle);
    return true;
  }
  void Identify(bool fixed, int torque1, bool second, int torque2, bool currentFilter, bool initialise) {
    // Drops the traffic of the start, so a test's expected list begins with the identification's
    // own first command.
    o.h.line.ClearReceived();
    op_->StartIdentification(fixed, torque1, second, torque2, currentFilter, initialise);
    Settle();
  }
  int Sent(const std::string& line) const {
    const Lines& wire = o.h.line.Received();
    return static_cast<int>(std::count(wire.begin(), wire.end(), line));
  }
  Lines SentStarting(const std::string& prefix) const {
    Lines out;
    // rfind with position 0 can match at the start of the line alone, which makes it a prefix
    // test; the order of sending is kept.
    for (const std::string& line : o.h.line.Received())
      if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
  }
  Lines Prompts(int count) const {
    Lines out;
    for (int i = 1; i <= count; ++i)
      out.push_back("Press OK to start tunetest no. " + std::to_string(i) + " of " + std::to_string(count));
    return out;
  }
  bool Says(const std::string& text) const { return o.h.questions.Saw(text); }

  optest::OperationHarness o;
  // Order of declaration matters: sheet binds to sheetRecord, and windows to windowsRecord and the
  // address of sheet, so they come after what they use.
  SheetRecord sheetRecord;
  RecordingDolvimarSheet sheet{sheetRecord};
  WindowsRecord windowsRecord;
  RecordingWindows windows{windowsRecord, &sheet};
  RecordingStarter starter;
  CMachineReceptTuning* op_ = nullptr;
  sim::SimKdv2x* kdv_ = nullptr;
  std::uint8_t address_ = 0;
};

class RecipeTuningAtAnAddressTest : public RecipeTuningOperationTest {
protected:
  // Set in the constructor because SetUp, which runs later, picks the simulated controller by
  // address_.
  RecipeTuningAtAnAddressTest() { address_ = 3; }
};

TEST_F(RecipeTuningAtAnAddressTest, ACommandWithoutAnswerIsNamedWithoutTheAddress) {
  kdv_->Reply("PROGSTAT", {});
  Start();
  EXPECT_EQ(windowsRecord.ended, 1);
  EXPECT_TRUE(Says("Timeout during: PROGSTAT")) << ::testing::PrintToString(o.h.questions.Texts());
}

TEST_F(RecipeTuningOperationTest, TheWizardOpensOnAPassiveControllerWithoutAProgram) {
  Start();
  ASSERT_TRUE(Idle());
  EXPECT_EQ(windowsRecord.operation, static_cast<IDolvimarOperation*>(op_));
  EXPECT_EQ(sheetRecord.calls, (Lines{"LoadSettings", "Show", "Enable 1"}));
  EXPECT_EQ(Sent("H"), 0);
  EXPECT_EQ(Sent("MO=0"), 0);
  EXPECT_TRUE(o.h.questions.Texts().empty());
}

struct GuardCase {
  const char* name;
  const char* progstat;
  const char* mode;
  // The question asked and its answer; none when empty.
  const char* question;
  platform::Answer answer;
  bool opens;
  const char* sent;  // the command the answer leads to, or none
};

class RecipeTuningGuardTest : public RecipeTuningOperationTest, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(RecipeTuningGuardTest, TheStartGuardsAskAndActOrEnd) {
  const GuardCase& c = GetParam();
  kdv_->Reply("PROGSTAT", {c.progstat});
  kdv_->Store().Set("MO", std::nullopt, c.mode);
  o.h.questions.Expect(c.question, c.answer);
  Start();
  EXPECT_EQ(Alive(), c.opens);
  EXPECT_EQ(sheetRecord.Count("Show"), c.opens ? 1 : 0);
  EXPECT_EQ(windowsRecord.ended, c.opens ? 0 : 1);
  EXPECT_EQ(Sent("H"), std::string(c.sent) == "H" ? 1 : 0);
  EXPECT_EQ(Sent("MO=0"), std::string(c.sent) == "MO=0" ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Guards, RecipeTuningGuardTest,
    ::testing::Values(
        GuardCase{"ProgramRunsHalted", "PROGSTAT=1", "0", "requires the program to be stopped", platform::Answer::Ok,
                  true, "H"},
        GuardCase{"ProgramRunsKept", "PROGSTAT=1", "0", "requires the program to be stopped",
                  platform::Answer::Cancel, false, ""},
        GuardCase{"ActiveModeLeft", "PROGSTAT=0", "2", "passive mode (mode 0)", platform::Answer::Ok, true, "MO=0"},
        GuardCase{"ActiveModeKept", "PROGSTAT=0", "2", "passive mode (mode 0)", platform::Answer::Cancel, false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Another holds the controller from the moment the probe is out: the program
// status cannot be asked and the halt is refused.
class RecipeTuningRefusedTest : public RecipeTuningOperationTest,
                                public ::testing::WithParamInterface<std::pair<platform::Answer, const char*>> {};

TEST_P(RecipeTuningRefusedTest, ARefusedControllerEndsTheOperationWithItsMessage) {
  // The answer to the probe comes late enough for the callback to take the lock between the
  // operation's first command and its next one.
  kdv_->SetLate(20);
  o.h.line.ClearReceived();
  bool locked = false;
  o.afterTick = [&] {
    if (locked || o.h.line.Received().empty()) return;
    locked = true;
    EXPECT_TRUE(o.Bus()->Lock(0, &o.idle));
  };
  o.h.questions.Expect("Warning: Possible Running Program will be Halted", GetParam().first);
  Start();
  EXPECT_EQ(windowsRecord.ended, 1);
  EXPECT_TRUE(Says(GetParam().second));
  EXPECT_EQ(sheetRecord.Count("Show"), 0);
  // Removed before the lock is given back and before the local flag it refers to goes out of
  // scope.
  o.afterTick = nullptr;
  o.Bus()->Unlock(0, &o.idle);
}

INSTANTIATE_TEST_SUITE_P(
    Refused, RecipeTuningRefusedTest,
    ::testing::Values(std::make_pair(platform::Answer::Cancel, "Varnelo Tuning Aborted..."),
                      std::make_pair(platform::Answer::Ok, "No controller detected at address 0\r\nVarnelo Tuning aborted...")),
    [](const auto& info) { return std::string(info.param.first == platform::Answer::Ok ? "HaltRefused" : "Cancelled"); });

TEST_F(RecipeTuningOperationTest, NoControllerOrNoProgramStatusEndsBeforeTheWizard) {
  kdv_->Reply("PROGSTAT", {});
  Start();
  EXPECT_EQ(windowsRecord.ended, 1) << "a guard that times out leaves no idle operation without a wizard";
  EXPECT_TRUE(Says("Timeout during: PROGSTAT"));
  EXPECT_EQ(sheetRecord.Count("Show"), 0);

  // Reset for the second start: a count left at 1 would make Settle return at once and the
  // operation look ended.
  windowsRecord.ended = 0;
  // Silence at the first probe gives a different message from a controller that answers the probe
  // but not PROGSTAT.
  kdv_->SetSilent(true);
  Start();
  EXPECT_EQ(windowsRecord.ended, 1);
  EXPECT_TRUE(Says("No controller detected at address 0"));
}

TEST_F(RecipeTuningOperationTest, TheSettingsStepIsReadOnEntryAndWrittenOnLeaving) {
  kdv_->Store().Set("CP", std::nullopt, "7.5");
  kdv_->Store().Set("PR", std::nullopt, "4000");
  kdv_->Store().Set("POL", std::nullopt, "6");
  kdv_->Store().Set("CB", 2, "1");
  kdv_->Store().Set("TDIR", std::nullopt, "2");
  kdv_->Store().Set("MAXFREQ", std::nullopt, "3");
  Start();
  o.h.line.ClearReceived();
  // Step 2 is the settings step: entering it reads six settings in a fixed order, and leaving it
  // writes the same six back. CB2 stands for IntDiv, where bit 1 becomes 4 and bit 0 becomes 1.
  op_->OnStepChanged(2);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(o.h.line.Received(), (Lines{"CP", "PR", "POL", "CB2", "TDIR", "MAXFREQ"}));
  EXPECT_FLOAT_EQ(sheet.peakCurrent, 7.5f);
  EXPECT_EQ(sheet.pr, 4000);
  EXPECT_EQ(sheet.pol, 6);
  EXPECT_EQ(sheet.intDiv, 4) << "CB2 = 1 is the 5 kHz loop";
  EXPECT_EQ(sheet.tdir, 2);
  EXPECT_EQ(sheet.bandwidth, 3);

  sheetRecord.calls.clear();
  o.h.line.ClearReceived();
  op_->OnStepChanged(2);
  EXPECT_TRUE(sheetRecord.calls.empty()) << "the current step again: no disable, no traffic";
  o.h.RunFor(50);
  EXPECT_TRUE(o.h.line.Received().empty());

  sheet.peakCurrent = 3.25f;
  sheet.pr = 1234;
  sheet.pol = 10;
  // IntDiv 1 is written as CB2=0, the reverse of the read above, and the current goes out with two
  // decimals.
  sheet.intDiv = 1;
  sheet.tdir = 1;
  sheet.bandwidth = 1;
  op_->OnStepChanged(3);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(o.h.line.Received(), (Lines{"CP=3.25", "PR=1234", "POL=10", "CB2=0", "TDIR=1", "MAXFREQ=1"}));
  EXPECT_EQ(sheetRecord.calls, (Lines{"Enable 0", "ShowTestList", "Enable 1"}));

  o.h.line.ClearReceived();
  // Step 2 is left out because it would read the settings again. Step 3 comes up once here and
  // once above, hence two ShowTestList calls at the end.
  for (int step : {4, 5, 3, 1}) {
    op_->OnStepChanged(step);
    ASSERT_TRUE(Settle());
  }
  o.h.RunFor(50);
  EXPECT_TRUE(o.h.line.Received().empty()) << "steps 1, 3, 4 and 5 exchange nothing";
  EXPECT_EQ(sheetRecord.Count("ShowTestList"), 2);
}

constexpr std::optional<int> kRefused = std::nullopt;

struct SettingAnswerCase {
  const char* name;
  const char* command;  // a whole-number setting of the step
  const char* answer;
  std::optional<int> shown;  // the page's value (IntDiv for CB2), kRefused when the answer is an error reply
};

// GoogleTest finds PrintTo through the argument's namespace and prints the case name on failure
// instead of the struct's bytes.
void PrintTo(const SettingAnswerCase& c, std::ostream* os) { *os << c.name; }

class RecipeTuningSettingAnswerTest : public RecipeTuningOperationTest,
                                      public ::testing::WithParamInterface<SettingAnswerCase> {
protected:
  // Maps a command to the sheet field it fills; MAXFREQ is what remains after the four named ones.
  // A further whole-number setting needs its own line here, or it would be compared with the
  // bandwidth.
  int Shown(const std::string& command) const {
    if (command == "PR") return sheet.pr;
    if (command == "POL") return sheet.pol;
    if (command == "CB2") return sheet.intDiv;
    if (command == "TDIR") return sheet.tdir;
    return sheet.bandwidth;
  }
};

// Wrapped to an int, "MAXFREQ=4294967298" would show bandwidth 2 and send it
// back on leaving the step: an answer that is no whole number the setting
// can hold (a count, a direction byte, a bit, a bandwidth index) is an error
// reply of its command, and the rest of the step is not read.
TEST_P(RecipeTuningSettingAnswerTest, IsShownOrIsAnErrorReplyOfItsCommand) {
  const SettingAnswerCase& c = GetParam();
  kdv_->Reply(c.command, {c.answer});
  Start();
  // Values that no accepted answer below gives. The sheet's own defaults would hide a mistake:
  // bandwidth starts at 2, which is also what 4294967298 becomes when cut to 32 bits, and IntDiv
  // starts at 1, which CB2=0 also gives.
  sheet.intDiv = -1;
  sheet.bandwidth = -1;
  const int before = Shown(c.command);
  o.h.line.ClearReceived();
  op_->OnStepChanged(2);
  ASSERT_TRUE(Settle());
  ASSERT_TRUE(Idle());
  // A refused answer has to leave the field as it was before the step, so the earlier value is
  // expected in place of the missing one.
  EXPECT_EQ(Shown(c.command), c.shown.value_or(before));
  if (c.shown) {
    EXPECT_EQ(o.h.line.Received().size(), 6u);
    return;
  }
  // The commands up to and including the refused one are kept: for POL that leaves CP, PR, POL.
  Lines read{"CP", "PR", "POL", "CB2", "TDIR", "MAXFREQ"};
  read.erase(std::find(read.begin(), read.end(), c.command) + 1, read.end());
  EXPECT_EQ(o.h.line.Received(), read);
  EXPECT_TRUE(Says(std::string("Error(s)/Warning(s) occured when processing command:\r\n") + c.command + "\r\n'" +
                   c.command + "' resulted in the following:\r\nError: '" + c.answer + "'"));
}

// The wrapping answers are 2^32 plus a plausible value: 4294971296 is 2^32 + 4000 and 4294967302
// is 2^32 + 6, while 258 is 256 + 2 for the one-byte direction. Next to them stand limits that are
// still accepted, such as 0 and 4 for the bandwidth.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecipeTuningSettingAnswerTest,
    ::testing::Values(SettingAnswerCase{"bandwidth_that_32_bits_wrap_to_2", "MAXFREQ", "MAXFREQ=4294967298", kRefused},
                      SettingAnswerCase{"bandwidth_past_the_list", "MAXFREQ", "MAXFREQ=5", kRefused},
                      SettingAnswerCase{"negative_bandwidth", "MAXFREQ", "MAXFREQ=-1", kRefused},
                      SettingAnswerCase{"bandwidth_without_a_number", "MAXFREQ", "MAXFREQ=", kRefused},
                      SettingAnswerCase{"highest_bandwidth", "MAXFREQ", "MAXFREQ=4", 4},
                      SettingAnswerCase{"lowest_bandwidth", "MAXFREQ", "MAXFREQ=0", 0},
                      SettingAnswerCase{"pwm_bit_that_32_bits_wrap_to_1", "CB2", "CB2=4294967297", kRefused},
                      SettingAnswerCase{"pwm_bit_of_2", "CB2", "CB2=2", kRefused},
                      SettingAnswerCase{"pwm_bit_off", "CB2", "CB2=0", 1},
                      SettingAnswerCase{"pwm_bit_on", "CB2", "CB2=1", 4},
                      SettingAnswerCase{"pulses_that_32_bits_wrap_to_4000", "PR", "PR=4294971296", kRefused},
                      SettingAnswerCase{"pulses_below_32_bits", "PR", "PR=-2147483649", kRefused},
                      SettingAnswerCase{"pulses_without_a_number", "PR", "PR=", kRefused},
                      SettingAnswerCase{"largest_pulses", "PR", "PR=2147483647", 2147483647},
                      SettingAnswerCase{"lowest_pulses", "PR", "PR=-2147483648", std::numeric_limits<int>::min()},
                      SettingAnswerCase{"poles_that_32_bits_wrap_to_6", "POL", "POL=4294967302", kRefused},
                      SettingAnswerCase{"poles_without_a_number", "POL", "POL=", kRefused},
                      SettingAnswerCase{"largest_poles", "POL", "POL=2147483647", 2147483647},
                      SettingAnswerCase{"direction_that_a_byte_wraps_to_2", "TDIR", "TDIR=258", kRefused},
                      SettingAnswerCase{"direction_below_0", "TDIR", "TDIR=-1", kRefused},
                      SettingAnswerCase{"direction_without_a_number", "TDIR", "TDIR=", kRefused},
                      SettingAnswerCase{"largest_direction", "TDIR", "TDIR=255", 255},
                      SettingAnswerCase{"negative_direction", "TDIR", "TDIR=0", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecipeTuningOperationTest, AllOptionsRunSixTestsAtTheFirstAndTheSecondTorque) {
  Start();
  // The child is told to succeed once it has been started.
  o.afterTick = [&] {
    if (starter.parent) {
      EXPECT_TRUE(Unlocked()) << "the child needs the controller";
      // The pointer is cleared before OnAnswer runs, so the child answers once and later ticks
      // find nothing to do. OnAnswer is the success path, after which the operation goes on with
      // its remaining tests.
      std::exchange(starter.parent, nullptr)->OnAnswer("", "");
    }
  };
  Identify(true, 100, true, 50, true, true);
  ASSERT_TRUE(Idle());
  // Six prompts: the current filter, the initialisation and two tests at each of the two torques.
  EXPECT_EQ(windowsRecord.prompts, Prompts(6));
  EXPECT_EQ(starter.started, 1);
  EXPECT_EQ(starter.bandwidthIndex, 2);
  EXPECT_EQ(starter.pwm5kHz, 0);
  // The torque percentage is sent as TTQ on a scale where 100 % is 1022, cut to a whole number: 50
  // % gives 511. One TTQ serves both tests of a pair, and DATA is read after each TUNE3.
  const Lines expected{"VFACTOR", "MO=0", "CB2=0", "CP=4.50", "PR=2000", "STIME=2.00", "TDIR=1", "CB14=0",
                       "MAXFREQ=2", "TUNE2", "TTQ=1022", "TUNE3=201", "DATA", "TUNE3=201", "DATA", "TTQ=511",
                       "TUNE3=201", "DATA", "TUNE3=201", "DATA"};
  EXPECT_EQ(o.h.line.Received(), expected);
  EXPECT_EQ(sheetRecord.rowNames,
            (Lines{"Sending Settings", "Current filter", "Initialization", "1st torque test at 100%",
                   "2nd torque test at 100%", "1st torque test at 50%", "2nd torque test at 50%"}));
  for (std::size_t row = 0; row < sheetRecord.rowStatus.size(); ++row)
    EXPECT_EQ(sheetRecord.rowStatus[row], (Lines{"", "BUSY", "OK"})) << "row " << row;
  // A record has 208 entries: 8 of header and 200 samples. Entry 1 is the torque in percent.
  ASSERT_EQ(sheetRecord.measurement1.size(), 208u);
  ASSERT_EQ(sheetRecord.measurement2.size(), 208u);
  EXPECT_EQ(sheetRecord.measurement1[1], 100.0f);
  EXPECT_EQ(sheetRecord.measurement2[1], 50.0f);
  const Lines handOver{"StoreMeasurement2", "SaveMeasurement", "BuildMeasurementImage",
                       "OnIdentificationDone", "Enable 1"};
  EXPECT_EQ(sheetRecord.Count("StoreMeasurement1"), 1);
  // Compares the tail of the calls from StoreMeasurement2 on, so a row or status call in between,
  // or a recorded call after the wizard is enabled, fails the test. StoreMeasurement1 is left to
  // the count above.
  const auto from = std::find(sheetRecord.calls.begin(), sheetRecord.calls.end(), "StoreMeasurement2");
  EXPECT_EQ(Lines(from, sheetRecord.calls.end()), handOver);
  EXPECT_FLOAT_EQ(sheetRecord.measuredSampleTime, 40.0f);
  EXPECT_EQ(sheetRecord.measuredIntDiv, 1);
  EXPECT_FLOAT_EQ(sheetRecord.measuredPeakCurrent, 4.5f);
  EXPECT_EQ(sheetRecord.measuredBandwidth, 2);
  EXPECT_TRUE(Unlocked());
}

TEST_F(RecipeTuningOperationTest, NoOptionsRunTwoTestsAndLeaveTheSecondMeasurementZero) {
  Start();
  sheet.intDiv = 4;
  // The second torque of 50 is passed but switched off, so a single TTQ is expected: 40 % of 1022
  // is 408.8, cut to 408. IntDiv 4 has to go out as CB2=1.
  Identify(true, 40, false, 50, false, false);
  ASSERT_TRUE(Idle());
  EXPECT_EQ(windowsRecord.prompts, Prompts(2));
  EXPECT_EQ(Sent("TUNE2"), 0);
  EXPECT_EQ(starter.started, 0);
  EXPECT_EQ(Sent("CB2=1"), 1);
  EXPECT_EQ(SentStarting("TTQ="), (Lines{"TTQ=408"}));
  EXPECT_EQ(Sent("DATA"), 2);
  // Rows 1 and 2, the current filter and the initialisation, stay in the list as SKIPPED instead
  // of being left out, so the torque tests start at row 3 here as well.
  EXPECT_EQ(sheetRecord.LastStatus(1), "SKIPPED");
  EXPECT_EQ(sheetRecord.LastStatus(2), "SKIPPED");
  EXPECT_EQ(sheetRecord.rowNames.size(), 5u);
  EXPECT_EQ(sheetRecord.LastStatus(3), "OK");
  EXPECT_EQ(sheetRecord.LastStatus(4), "OK");
  EXPECT_TRUE(sheetRecord.measurement2Empty);
  ASSERT_EQ(sheetRecord.measurement1.size(), 208u);
  EXPECT_EQ(sheetRecord.measurement1[1], 40.0f);
  EXPECT_EQ(sheetRecord.measuredIntDiv, 4);
}

TEST_F(RecipeTuningOperationTest, AlwaysAtTheFirstPromptRunsTheRestWithoutAsking) {
  Start();
  windowsRecord.promptAnswers = {IAutoTuneDialogs::kAlways};
  Identify(true, 100, true, 50, false, true);
  ASSERT_TRUE(Idle());
  // Five prompts would be due, one for the initialisation and four for the torque tests; the first
  // answer silences the other four while the tests themselves still run.
  EXPECT_EQ(windowsRecord.prompts, (Lines{"Press OK to start tunetest no. 1 of 5"}));
  EXPECT_EQ(Sent("DATA"), 4);
  EXPECT_EQ(sheetRecord.Count("OnIdentificationDone"), 1);
}

TEST_F(RecipeTuningOperationTest, TheRecordHoldsTheHeaderAndTheMeanOfAPair) {
  kdv_->Store().Set("VFACTOR", std::nullopt, "32");
  Start();
  sheet.longestSampleTime = 60.0f;
  sheet.peakCurrent = 2.5f;
  sheet.bandwidth = 4;
  // The first test's answer also carries lines whose index has no place in the record.
  Lines first = DataAnswer(10.0f);
  // Sample n belongs at entry n + 6. Index 202 would be entry 208, one past the end, and index 0
  // would overwrite entry 6, the VFACTOR.
  for (const char* stray : {"DATA0=99", "DATA202=99", "DATA203=99", "DATA700=99", "DATA99999=99"})
    first.push_back(stray);
  kdv_->Reply("DATA", first);
  // The second prompt comes before the second test, so the first test has been read with base 10
  // and the second answers with base 20.
  windowsRecord.onPrompt = [&](int prompt) {
    if (prompt == 2) kdv_->Reply("DATA", DataAnswer(20.0f));
  };
  Identify(true, 50, false, 50, false, false);
  ASSERT_TRUE(Idle());
  const std::vector<float>& r = sheetRecord.measurement1;
  ASSERT_EQ(r.size(), 208u);
  // Entry 4 is the peak current times 100, 2.5 giving 250, and entry 6 the VFACTOR times 100, 32
  // giving 3200. Entry 2 is the longest sample time and entry 5 the bandwidth index.
  const std::vector<float> header{0.0f, 50.0f, 60.0f, 1.0f, 250.0f, 4.0f, 3200.0f, 0.0f};
  EXPECT_EQ(std::vector<float>(r.begin(), r.begin() + 8), header);
  // Sample n at n + 6: the mean of (10 + n) and (20 + n).
  EXPECT_FLOAT_EQ(r[8], 17.0f);
  EXPECT_FLOAT_EQ(r[9], 18.0f);
  EXPECT_FLOAT_EQ(r[10], 19.0f);
  EXPECT_FLOAT_EQ(r[11], 20.0f);
  EXPECT_FLOAT_EQ(r[207], 216.0f);
}

struct MissingSampleCase {
  const char* name;
  std::function<Lines()> answer;
};

void PrintTo(const MissingSampleCase& c, std::ostream* os) { *os << c.name; }

class RecipeTuningMissingSampleTest : public RecipeTuningOperationTest,
                                      public ::testing::WithParamInterface<MissingSampleCase> {};

// A sample that never came is never identified as a measured 0: the
// identification ends as a command without an answer does, and no
// measurement is kept.
TEST_P(RecipeTuningMissingSampleTest, EndsTheIdentificationWithNothingMeasured) {
  kdv_->Reply("DATA", GetParam().answer());
  Start();
  Identify(true, 50, false, 50, false, false);
  // The wizard is idle again afterwards: a lost sample ends this identification, not the
  // operation.
  ASSERT_TRUE(Idle());
  EXPECT_TRUE(Says("Timeout during: DATA"));
  EXPECT_EQ(Sent("DATA"), 1) << "no second test";
  EXPECT_EQ(sheetRecord.Count("OnIdentificationDone"), 0);
  EXPECT_EQ(sheetRecord.Count("SaveMeasurement"), 0);
  EXPECT_TRUE(sheetRecord.measurement1.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecipeTuningMissingSampleTest,
    ::testing::Values(MissingSampleCase{"no_value_lines", [] { return Lines{"DATA=0"}; }},
                      MissingSampleCase{"only_the_count", [] { return Lines{"DATA1=201"}; }},
                      MissingSampleCase{"sample_5_missing",
                                        [] {
                                          Lines lines = DataAnswer(0.0f);
                                          std::erase(lines, "DATA5=5.0");
                                          return lines;
                                        }},
                      MissingSampleCase{"the_last_missing",
                                        [] {
                                          Lines lines = DataAnswer(0.0f);
                                          lines.pop_back();
                                          return lines;
                                        }}),
    [](const auto& info) { return std::string(info.param.name); });

struct DataLineCase {
  const char* name;
  const char* line;  // among the samples of both tests
  // 0 means refused; it is free to serve as a mark because entry 0 belongs to the header and no
  // sample lands there.
  std::size_t entry;  // of the record, when the line is taken
  float value;
};

void PrintTo(const DataLineCase& c, std::ostream* os) { *os << c.name; }

class RecipeTuningDataLineTest : public RecipeTuningOperationTest,
                                 public ::testing::WithParamInterface<DataLineCase> {};

// A sample that no float holds, or an index that 32 bits would wrap, is an
// error reply: the identification ends there and nothing is measured.
TEST_P(RecipeTuningDataLineTest, IsTakenOrEndsTheIdentificationAsAnErrorReply) {
  const DataLineCase& c = GetParam();
  // In the place of the sample of its index, when it has one.
  Lines answer = DataAnswer(0.0f);
  const std::string line = c.line;
  const std::string head = line.substr(0, line.find('=') + 1);
  std::erase_if(answer, [&](const std::string& sample) { return sample.rfind(head, 0) == 0; });
  answer.push_back(line);
  kdv_->Reply("DATA", answer);
  Start();
  Identify(true, 50, false, 50, false, false);
  ASSERT_TRUE(Idle());
  EXPECT_TRUE(Unlocked());
  // For a taken line the record is complete, and an entry is the mean of two tests with the same
  // answer, so it equals the sample itself.
  if (c.entry) {
    EXPECT_EQ(sheetRecord.Count("OnIdentificationDone"), 1);
    ASSERT_EQ(sheetRecord.measurement1.size(), 208u);
    EXPECT_EQ(sheetRecord.measurement1[c.entry], c.value);
    return;
  }
  EXPECT_EQ(Sent("DATA"), 1) << "no second test";
  EXPECT_EQ(sheetRecord.Count("OnIdentificationDone"), 0);
  EXPECT_TRUE(Says(std::string("Error(s)/Warning(s) occured when processing command:\r\nDATA\r\n'DATA' resulted "
                               "in the following:\r\nError: '") + c.line + "'"));
}

// A float ends near 3.4028e38, so 3.5e38 is refused and 3.4e38 taken. The largest case gives that
// sample in both tests: their plain float sum of 6.8e38 would be infinite, yet the mean has to
// come out as 3.4e38. Index 4294967298 is 2^32 + 2. Indexes 1 and 700 are not samples, so even inf
// is passed over there and entry 8 keeps sample 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecipeTuningDataLineTest,
    ::testing::Values(DataLineCase{"infinite", "DATA3=inf", 0, 0},
                      DataLineCase{"not_a_number", "DATA3=nan", 0, 0},
                      DataLineCase{"past_a_double", "DATA3=1e400", 0, 0},
                      DataLineCase{"past_a_float", "DATA3=3.5e38", 0, 0},
                      DataLineCase{"below_a_float", "DATA201=-1e39", 0, 0},
                      DataLineCase{"index_that_32_bits_wrap_to_2", "DATA4294967298=5", 0, 0},
                      DataLineCase{"index_past_64_bits", "DATA99999999999999999999=5", 0, 0},
                      DataLineCase{"error_reply_among_the_samples", "E5:Data not ready", 0, 0},
                      DataLineCase{"largest_float_twice", "DATA3=3.4e38", 9, 3.4e38f},
                      DataLineCase{"count_is_no_sample", "DATA1=inf", 8, 2.0f},
                      DataLineCase{"index_without_a_place", "DATA700=inf", 8, 2.0f}),
    [](const auto& info) { return std::string(info.param.name); });

struct IdentificationAnswerCase {
  const char* name;
  const char* command;  // as the controller is asked
  const char* answer;
  bool refused;
  float recordedVfactor;  // entry 6 of the record, when measured
  const char* firstSearchStatus;
};

void PrintTo(const IdentificationAnswerCase& c, std::ostream* os) { *os << c.name; }

class RecipeTuningIdentificationAnswerTest : public RecipeTuningOperationTest,
                                             public ::testing::WithParamInterface<IdentificationAnswerCase> {};

// The VFACTOR is recorded x 100 and a TUNE3 of -1 is the overflow: a
// VFACTOR outside 1..256, or a TUNE3 that 32 bits would wrap (to -1 among
// others), is an error reply that ends the identification before anything
// is measured.
TEST_P(RecipeTuningIdentificationAnswerTest, IsMeasuredOrEndsTheIdentificationAsAnErrorReply) {
  const IdentificationAnswerCase& c = GetParam();
  // Replaced by the next line in the VFACTOR cases; in the TUNE3 cases it stays and puts 1600 into
  // entry 6.
  kdv_->Reply("VFACTOR", {"VFACTOR=16"});
  kdv_->Reply(c.command, {c.answer});
  Start();
  // Runs the torque search, where an overflow marks the row and the identification still goes on
  // to a result.
  Identify(false, 40, false, 50, false, false);
  ASSERT_TRUE(Idle());
  EXPECT_TRUE(Unlocked());
  if (!c.refused) {
    EXPECT_EQ(sheetRecord.Count("OnIdentificationDone"), 1);
    ASSERT_EQ(sheetRecord.measurement1.size(), 208u);
    EXPECT_EQ(sheetRecord.measurement1[6], c.recordedVfactor);
    EXPECT_EQ(sheetRecord.LastStatus(3), c.firstSearchStatus);
    return;
  }
  // Replies are scripted under "TUNE3=", while the message quotes the command as sent, TUNE3=201.
  const std::string asked = std::string(c.command) == "TUNE3=" ? "TUNE3=201" : c.command;
  EXPECT_TRUE(Says("Error(s)/Warning(s) occured when processing command:\r\n" + asked + "\r\n'" + asked +
                   "' resulted in the following:\r\nError: '" + c.answer + "'"));
  EXPECT_EQ(Sent("DATA"), 0);
  EXPECT_EQ(Sent("TUNE3=201"), asked == "VFACTOR" ? 0 : 1) << "no further test";
  EXPECT_EQ(sheetRecord.Count("OnIdentificationDone"), 0);
}

IdentificationAnswerCase Refused(const char* name, const char* command, const char* answer) {
  return {name, command, answer, true, 0, ""};
}

IdentificationAnswerCase Measured(const char* name, const char* command, const char* answer, float vfactor,
                                  const char* firstSearchStatus) {
  return {name, command, answer, false, vfactor, firstSearchStatus};
}

// 21474837 times 100 is 2147483700, just above the largest 32-bit int of 2147483647. 4294967328
// wraps to 32, a value within 1..256, and both 4294967295 and -4294967297 wrap to -1, which would
// read as an overflow. A true -1 is a result, not an error.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecipeTuningIdentificationAnswerTest,
    ::testing::Values(Refused("vfactor_whose_hundredfold_passes_32_bits", "VFACTOR", "VFACTOR=21474837"),
                      Refused("vfactor_that_32_bits_wrap_to_32", "VFACTOR", "VFACTOR=4294967328"),
                      Refused("vfactor_above_256", "VFACTOR", "VFACTOR=257"),
                      Refused("vfactor_0", "VFACTOR", "VFACTOR=0"),
                      Refused("vfactor_without_a_number", "VFACTOR", "VFACTOR="),
                      Measured("vfactor_256", "VFACTOR", "VFACTOR=256", 25600.0f, "OK"),
                      Measured("vfactor_1", "VFACTOR", "VFACTOR=1", 100.0f, "OK"),
                      Refused("tune3_that_32_bits_wrap_to_minus_1", "TUNE3=", "TUNE3=4294967295"),
                      Refused("tune3_below_32_bits", "TUNE3=", "TUNE3=-4294967297"),
                      Refused("tune3_without_a_number", "TUNE3=", "TUNE3="),
                      Measured("tune3_overflow", "TUNE3=", "TUNE3=-1", 1600.0f, "OVERFLOW"),
                      Measured("tune3_largest", "TUNE3=", "TUNE3=2147483647", 1600.0f, "OK"),
                      Measured("tune3_minus_2", "TUNE3=", "TUNE3=-2", 1600.0f, "OK")),
    [](const auto& info) { return std::string(info.param.name); });

struct SearchCase {
  const char* name;
  Lines tune3;  // the answers of the tests, in order
  Lines torques;
  // "name|status" for the rows after the three fixed ones; the test splits at the bar.
  Lines rows;
  float recorded;
};

class RecipeTuningSearchTest : public RecipeTuningOperationTest, public ::testing::WithParamInterface<SearchCase> {};

// From 40 % the steps are 20, 10, 5 and 2, halved without a fraction. An overflow takes the step
// off the torque and a success adds it. Overflow first: 40, 20, 30, 35, 37. Success first with an
// overflow at 70: 40, 60, 70, 65, 67. The last torque is the one measured as a pair, so five TTQ
// lines serve six tests.
TEST_P(RecipeTuningSearchTest, TheTorqueSearchHalvesItsStepsThenMeasuresAPair) {
  const SearchCase& c = GetParam();
  Start();
  // The prompt number counts from 1 and the answers from 0. The callback runs before the prompt
  // returns, so the reply is in place when the test it asks for starts.
  windowsRecord.onPrompt = [&](int prompt) {
    const std::size_t k = static_cast<std::size_t>(prompt - 1);
    if (k < c.tune3.size()) kdv_->Reply("TUNE3=", {c.tune3[k]});
  };
  Identify(false, 40, false, 50, false, false);
  ASSERT_TRUE(Idle());
  EXPECT_EQ(windowsRecord.prompts, Prompts(6));
  EXPECT_EQ(SentStarting("TTQ="), c.torques);
  EXPECT_EQ(Sent("TUNE3=201"), 6);
  EXPECT_EQ(Sent("DATA"), 2) << "only the pair is read";
  ASSERT_EQ(sheetRecord.rowNames.size(), 3 + c.rows.size());
  for (std::size_t i = 0; i < c.rows.size(); ++i) {
    EXPECT_EQ(sheetRecord.rowNames[3 + i], c.rows[i].substr(0, c.rows[i].find('|')));
    EXPECT_EQ(sheetRecord.LastStatus(3 + i), c.rows[i].substr(c.rows[i].find('|') + 1));
  }
  ASSERT_EQ(sheetRecord.measurement1.size(), 208u);
  // 37 gives 74, while 67 would give 134 and is capped to 100.
  EXPECT_EQ(sheetRecord.measurement1[1], c.recorded) << "twice the last searched torque, at most 100";
}

INSTANTIATE_TEST_SUITE_P(
    Search, RecipeTuningSearchTest,
    ::testing::Values(
        SearchCase{"OverflowFirst",
                   {"TUNE3=-1", "TUNE3=0", "TUNE3=0", "TUNE3=0", "TUNE3=0", "TUNE3=0"},
                   {"TTQ=408", "TTQ=204", "TTQ=306", "TTQ=357", "TTQ=378"},
                   {"Torque test at 40%|OVERFLOW", "Torque test at 20%|OK", "Torque test at 30%|OK",
                    "Torque test at 35%|OK", "Torque test at 37%|OK", "Torque test at 74%|OK"},
                   74.0f},
        SearchCase{"SuccessFirst",
                   {"TUNE3=0", "TUNE3=0", "TUNE3=-1", "TUNE3=0", "TUNE3=0", "TUNE3=0"},
                   {"TTQ=408", "TTQ=613", "TTQ=715", "TTQ=664", "TTQ=684"},
                   {"Torque test at 40%|OK", "Torque test at 60%|OK", "Torque test at 70%|OVERFLOW",
                    "Torque test at 65%|OK", "Torque test at 67%|OK", "Torque test at 100%|OK"},
                   100.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// Words count up from 100, so an unchanged word shows its own place: word 8 is 108. The words set
// below are the ones the tests look at closely: 1, 2 and 6 are sent as fractions of 4096, 17 is
// the gain that gets scaled, and 29 is the VFACTOR.
IDolvimarOperation::Params DesignWords() {
  IDolvimarOperation::Params words{};
  for (std::size_t i = 0; i < words.size(); ++i) words[i] = static_cast<std::int32_t>(100 + i);
  words[1] = 1024;
  words[2] = -2048;
  words[6] = 4095;
  words[17] = 1001;
  words[29] = 16;
  return words;
}

struct SendCase {
  const char* name;
  bool ppar;
  bool vpar;
  bool save;
};

class RecipeTuningSendTest : public RecipeTuningOperationTest, public ::testing::WithParamInterface<SendCase> {};

TEST_P(RecipeTuningSendTest, TheDesignIsSentAsTheChosenBlocks) {
  const SendCase& c = GetParam();
  Start();
  o.h.line.ClearReceived();
  op_->SendParameters(DesignWords(), 0.5f, 1.5f, 2.0f, c.ppar, c.vpar, c.save);
  ASSERT_TRUE(Settle());
  ASSERT_TRUE(Idle());
  // Words 1..6 as fractions of 4096, word 17 scaled by the ratio and cut, the rest as they are.
  Lines expected{"MO"};
  for (const std::string block : {"PPAR", "VPAR"}) {
    if (block == "PPAR" ? !c.ppar : !c.vpar) continue;
    // Word w goes to parameter w + 4. 1024 / 4096 is 0.25, word 3 holds 103 and 103 / 4096 is
    // 0.0251 rounded to four decimals, and 4095 / 4096 stays below 1 as 0.9998.
    for (const char* fraction : {"5=0.2500", "6=-0.5000", "7=0.0251", "8=0.0254", "9=0.0256", "10=0.9998"})
      expected.push_back(block + fraction);
    // Parameters 11 to 27 take words 7 to 23, so parameter i is 100 + (i - 4), or 96 + i.
    // Parameter 21 is word 17: 1001 * 0.5 is 500.5, cut to 500.
    for (int i = 11; i <= 27; ++i) expected.push_back(block + std::to_string(i) + "=" + std::to_string(i == 21 ? 500 : 96 + i));
  }
  // The STIME of 3.00 is 1.5 * 2.0 from the call above. MS0, when chosen, comes last, after
  // LOAD=1.
  expected.insert(expected.end(), {"VFACTOR=16", "STIME=3.00", "LOAD=1"});
  if (c.save) expected.push_back("MS0");
  EXPECT_EQ(o.h.line.Received(), expected);
  EXPECT_TRUE(Says("Filter Parameters has been successfully sent"));
}

INSTANTIATE_TEST_SUITE_P(Send, RecipeTuningSendTest,
                         ::testing::Values(SendCase{"BothAndSave", true, true, true},
                                           SendCase{"PositionOnly", true, false, false},
                                           SendCase{"VelocityOnly", false, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecipeTuningOperationTest, NoFilterChosenOrAnActiveModeKeptSendsNothing) {
  Start();
  sheetRecord.calls.clear();
  o.h.line.ClearReceived();
  // Refused before the mode is asked, so the line stays empty; otherwise the list expected further
  // down would hold a second MO.
  op_->SendParameters(DesignWords(), 1.0f, 1.0f, 2.0f, false, false, true);
  EXPECT_TRUE(Says("You have to specify at least one filter!!!"));
  EXPECT_TRUE(sheetRecord.calls.empty()) << "the wizard stays enabled";

  kdv_->Store().Set("MO", std::nullopt, "2");
  o.h.questions.Expect("passive mode (mode 0)", platform::Answer::Cancel);
  op_->SendParameters(DesignWords(), 1.0f, 1.0f, 2.0f, true, true, true);
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(Idle());
  EXPECT_EQ(o.h.line.Received(), (Lines{"MO"}));

  o.h.questions.Expect("passive mode (mode 0)", platform::Answer::Ok);
  op_->SendParameters(DesignWords(), 1.0f, 1.0f, 2.0f, true, false, false);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Sent("MO=0"), 1);
  // One block is 23 lines: 6 fractions and 17 whole words. The line was not cleared after the
  // earlier two calls, so the count also shows that neither of them sent a part of the block.
  EXPECT_EQ(SentStarting("PPAR").size(), 23u);
}

struct DamagedDesign {
  const char* name;
  std::int32_t word17;
  float ratio;
  std::int32_t word29;
  const char* said;  // what the refusal names; empty: the design is sent
};

void PrintTo(const DamagedDesign& c, std::ostream* os) { *os << c.name; }

class RecipeTuningDamagedDesignTest : public RecipeTuningOperationTest,
                                      public ::testing::WithParamInterface<DamagedDesign> {};

// A damaged or edited params.bin: nothing is sent, not even the mode query,
// and the wizard stays as it was.
TEST_P(RecipeTuningDamagedDesignTest, IsRefusedBeforeAnythingIsSent) {
  const DamagedDesign& c = GetParam();
  Start();
  sheetRecord.calls.clear();
  o.h.line.ClearReceived();
  IDolvimarOperation::Params words = DesignWords();
  words[17] = c.word17;
  words[29] = c.word29;
  // Both blocks are chosen and the mode is still 0 from SetUp, so a refusal can come from the
  // words or the ratio alone.
  op_->SendParameters(words, c.ratio, 1.0f, 2.0f, true, true, false);
  ASSERT_TRUE(Settle());
  if (!*c.said) {
    EXPECT_EQ(SentStarting("VPAR21=").size(), 1u);
    EXPECT_TRUE(Says("Filter Parameters has been successfully sent"));
    return;
  }
  EXPECT_TRUE(Says(std::string("Filter Parameters NOT sent:\r\n") + c.said)) << o.h.questions.Texts().back();
  EXPECT_TRUE(o.h.line.Received().empty());
  EXPECT_TRUE(sheetRecord.calls.empty()) << "the wizard stays enabled";
  EXPECT_TRUE(Idle());
}

// The range is checked after scaling: 64 * 0.5 is 32 and just fits, 1001 * 0.03 is 30 and does
// not. As a float, 2147483647 rounds to 2147483648, the number the message shows. An infinite or
// missing ratio has to be caught as well, since turning such a float into an int is undefined.
INSTANTIATE_TEST_SUITE_P(
    Send, RecipeTuningDamagedDesignTest,
    ::testing::Values(
        DamagedDesign{"GainPast32Bits", 2147483647, 1.0f, 16, "the gain factor of params.bin (2147483648) is outside 32..32767"},
        DamagedDesign{"NegativeGain", -2147483647 - 1, 1.0f, 16, "the gain factor of params.bin (-2147483648)"},
        DamagedDesign{"GainScaledPastTheFilter", 20000, 2.0f, 16, "the gain factor of params.bin (40000)"},
        DamagedDesign{"GainScaledBelowTheFilter", 1001, 0.03f, 16, "the gain factor of params.bin (30)"},
        DamagedDesign{"InfiniteRatio", 1001, std::numeric_limits<float>::infinity(), 16, "the gain factor of params.bin (inf)"},
        DamagedDesign{"NoRatio", 1001, std::numeric_limits<float>::quiet_NaN(), 16, "the gain factor of params.bin (nan)"},
        DamagedDesign{"NoVfactor", 1001, 1.0f, 0, "the VFACTOR of params.bin (0) is outside 1..256"},
        DamagedDesign{"VfactorPastTheFilter", 1001, 1.0f, 512, "the VFACTOR of params.bin (512)"},
        DamagedDesign{"HighestGainAndVfactor", 32767, 1.0f, 256, ""},
        DamagedDesign{"LowestGainAndVfactor", 64, 0.5f, 1, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Every way out of an identification leaves the controller free and the wizard enabled.
struct ExitCase {
  const char* name;
  std::function<void(RecordingDolvimarSheet&, WindowsRecord&, sim::SimKdv2x&)> arrange;
  const char* message;  // shown, or none
};

class RecipeTuningExitTest : public RecipeTuningOperationTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(RecipeTuningExitTest, TheIdentificationUnlocksOnEveryExit) {
  const ExitCase& c = GetParam();
  Start();
  // Arranged after Start so that the opening of the wizard is not disturbed, but before the
  // identification reads its settings.
  c.arrange(sheet, windowsRecord, *kdv_);
  // The initialisation is on because the error-reply case answers TUNE2. It also takes the first
  // prompt, so the cancel, which is second, falls on the first torque test.
  Identify(true, 100, false, 50, false, true);
  ASSERT_TRUE(Idle());
  EXPECT_TRUE(Unlocked());
  if (*c.message) {
    EXPECT_TRUE(Says(c.message)) << c.message;
  }
  EXPECT_EQ(sheetRecord.Count("OnIdentificationDone"), 0);
}

// IntDiv 2 is neither of the two values with a CB2 setting, 1 and 4. An empty message means the
// case checks for no particular text.
INSTANTIATE_TEST_SUITE_P(
    Exits, RecipeTuningExitTest,
    ::testing::Values(
        ExitCase{"PromptCancelled",
                 [](RecordingDolvimarSheet&, WindowsRecord& w, sim::SimKdv2x&) {
                   w.promptAnswers = {IAutoTuneDialogs::kOk, IAutoTuneDialogs::kCancel};
                 },
                 ""},
        ExitCase{"InvalidIntDiv", [](RecordingDolvimarSheet& s, WindowsRecord&, sim::SimKdv2x&) { s.intDiv = 2; },
                 "Invalid IntDiv...\r\nPlease contact author"},
        ExitCase{"TestTimesOut",
                 [](RecordingDolvimarSheet&, WindowsRecord&, sim::SimKdv2x& k) { k.Reply("TUNE3=", {}); },
                 "Timeout during: TUNE3=201"},
        ExitCase{"ErrorReply",
                 [](RecordingDolvimarSheet&, WindowsRecord&, sim::SimKdv2x& k) { k.Reply("TUNE2", {"E21:Not allowed"}); },
                 "Error(s)/Warning(s) occured when processing command:\r\nTUNE2\r\n'TUNE2' resulted in the "
                 "following:\r\nError: 'E21:Not allowed'\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecipeTuningOperationTest, AStepReadThatTimesOutReturnsToTheIdleWizard) {
  // POL is the third setting read, so the timeout comes in the middle of the step.
  kdv_->Reply("POL", {});
  Start();
  op_->OnStepChanged(2);
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(Idle()) << "the operation stays for the next action";
  EXPECT_TRUE(Says("Timeout during: POL"));
}

TEST_F(RecipeTuningOperationTest, AbortWhileIdleEndsAtOnce) {
  Start();
  o.h.line.ClearReceived();
  op_->Abort();
  // Checked with no time passing after Abort: with no command out there is no answer to wait for.
  EXPECT_EQ(windowsRecord.ended, 1);
  EXPECT_EQ(sheetRecord.calls.back(), "DestroyWindow");
  o.h.RunFor(50);
  EXPECT_TRUE(o.h.line.Received().empty());
}

IDolvimarOperation::Params DesignWords();

// An abort while a command is out: the operation ends with its answer.
struct BusyAbortCase {
  const char* name;
  std::function<void(CMachineReceptTuning&)> action;
  const char* abortAfter;  // the command on the wire when the abort comes
};

class RecipeTuningBusyAbortTest : public RecipeTuningOperationTest,
                                  public ::testing::WithParamInterface<BusyAbortCase> {};

TEST_P(RecipeTuningBusyAbortTest, AnAbortWhileTalkingEndsAtTheAnswerAndSendsNothingMore) {
  const BusyAbortCase& c = GetParam();
  Start();
  bool aborted = false;
  std::size_t sentBefore = 0;
  o.afterTick = [&] {
    const Lines& wire = o.h.line.Received();
    // Fires on the first tick where the chosen command is the latest on the wire, and once: later
    // ticks would call Abort again and move sentBefore.
    if (aborted || wire.empty() || wire.back() != c.abortAfter) return;
    aborted = true;
    sentBefore = wire.size();
    op_->Abort();
    EXPECT_EQ(windowsRecord.ended, 0) << "the answer is still due";
  };
  // Answers come late enough for the abort to find the command unanswered.
  kdv_->SetLate(20);
  o.h.line.ClearReceived();
  c.action(*op_);
  Settle();
  ASSERT_TRUE(aborted);
  EXPECT_EQ(windowsRecord.ended, 1);
  EXPECT_EQ(sheetRecord.calls.back(), "DestroyWindow");
  EXPECT_EQ(o.h.line.Received().size(), sentBefore) << "nothing after the abort";
  EXPECT_EQ(Sent("MO=2"), 0) << "the controller stays in its mode";
  EXPECT_TRUE(Unlocked());
}

INSTANTIATE_TEST_SUITE_P(
    BusyAborts, RecipeTuningBusyAbortTest,
    ::testing::Values(
        BusyAbortCase{"ReadingTheSettings", [](CMachineReceptTuning& op) { op.OnStepChanged(2); }, "POL"},
        BusyAbortCase{"InATest",
                      [](CMachineReceptTuning& op) { op.StartIdentification(true, 100, false, 50, false, false); },
                      "TUNE3=201"},
        BusyAbortCase{"Sending",
                      [](CMachineReceptTuning& op) {
                        // PPAR12 carries word 8 of DesignWords, 108, so the abort lands inside the
                        // first block.
                        op.SendParameters(DesignWords(), 1.0f, 1.0f, 2.0f, true, true, true);
                      },
                      "PPAR12=108"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ChildCase {
  const char* name;
  bool userAborts;
  bool childSucceeds;
};

class RecipeTuningChildTest : public RecipeTuningOperationTest, public ::testing::WithParamInterface<ChildCase> {};

TEST_P(RecipeTuningChildTest, TheOperationEndsOnlyOnceTheCurrentFilterChildIsDone) {
  const ChildCase& c = GetParam();
  Start();
  o.h.line.ClearReceived();
  // Started without Identify, whose Settle would keep running until its time limit: this test
  // holds the child and has not answered yet.
  op_->StartIdentification(true, 100, false, 50, true, true);
  ASSERT_TRUE(o.RunUntil([&] { return starter.parent != nullptr; }, 5000));
  ASSERT_NE(starter.parameters, nullptr);
  EXPECT_EQ(op_->GetState(), CMachineReceptTuning::kWaitForChild);
  const std::size_t sentBefore = o.h.line.Received().size();
  if (c.userAborts) {
    op_->Abort();
    EXPECT_EQ(windowsRecord.ended, 0) << "the child still works on the operation's command list";
    EXPECT_FALSE(sheetRecord.destroyed);
  }
  // After a user abort even a successful child ends the operation: no initialisation or torque
  // test follows.
  if (c.childSucceeds) {
    starter.parent->OnAnswer("", "");
  } else {
    // A failed child ends the whole operation, unlike a failed command, which returns to the idle
    // wizard.
    starter.parent->Abort();
  }
  // Checked without running the harness on, so the end has to come inside the child's call.
  EXPECT_EQ(windowsRecord.ended, 1);
  EXPECT_TRUE(sheetRecord.destroyed);
  o.h.RunFor(50);
  // The count taken while the child was running has to stand, so neither outcome may send another
  // command.
  EXPECT_EQ(o.h.line.Received().size(), sentBefore);
  EXPECT_TRUE(Unlocked());
}

INSTANTIATE_TEST_SUITE_P(Child, RecipeTuningChildTest,
                         ::testing::Values(ChildCase{"Fails", false, false},
                                           ChildCase{"AbortedThenSucceeds", true, true},
                                           ChildCase{"AbortedThenFails", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
