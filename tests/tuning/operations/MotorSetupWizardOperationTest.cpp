/*
 * Checks the motor setup wizard at two levels: first the text function that turns a motor test
 * answer into correcting commands, then the whole operation against a simulated controller. The
 * fixture scripts the controller's replies and starts a wizard that reports to a recording sheet.
 * A test may change replies, then calls Run, which hands over the basics and steps the simulation
 * until the wizard waits or is gone. Wire lines, sheet events and questions are compared
 * afterwards. The sheet's op pointer is shared state: closing deletes the operation and nulls it,
 * so it must be tested before use.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "tests/machines/OperationTestKit.h"
#include "tests/machines/ParameterTestKit.h"
#include "tests/tuning/operations/CurrentFilterKit.h"
#include "tuning/operations/CMachineMotorSetupWizard.h"
#include "tuning/operations/IMotorSetupWizardSheet.h"

namespace {

namespace fs = std::filesystem;

struct CorrectionCase {
  const char* name;
  const char* answer;
  const char* corrections;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in
// failures; without it a plain struct is dumped as bytes.
void PrintTo(const CorrectionCase& c, std::ostream* os) { *os << c.name; }

class MotorTestAnswerTest : public ::testing::TestWithParam<CorrectionCase> {};

// An answer that needs no correction gives an empty text, which differs from the std::nullopt of a
// refused answer.
TEST_P(MotorTestAnswerTest, GivesTheCorrectionsInTheOrderFound) {
  EXPECT_EQ(CMachineMotorSetupWizard::Corrections(GetParam().answer), GetParam().corrections);
}

// Each line holds the set value, then the found one. PR 4000 4090 differs by more than a percent,
// and 4090 / 1024 is nearly 4, so 4 * 1024 = 4096 is sent; 520 goes to the nearest hundred, 500,
// and is sent although 500 was already set. Near the top of 32 bits, 2147483000 still rounds down
// to 2097151 * 1024 = 2147482624, and its difference from -2147483648 needs more than 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Cases, MotorTestAnswerTest,
    ::testing::Values(
        CorrectionCase{"pulses_off_rounded_to_1024", "Motor test\rPR 4000 4090\r\r", "PR=4096\r"},
        CorrectionCase{"pulses_within_a_percent", "Motor test\rPR 1000 1002\r\r", ""},
        CorrectionCase{"pulses_up_to_1000_rounded_to_100", "Motor test\rPR 500 520\r\r", "PR=500\r"},
        CorrectionCase{"pulses_found_zero", "Motor test\rPR 2048 0\r\r", "PR=0\r"},
        CorrectionCase{"pulses_both_zero", "Motor test\rPR 0 0\r\r", ""},
        CorrectionCase{"line_naming_the_motor_is_no_pulse_line", "Motor test\rMotor PR 500 900\r\r", ""},
        CorrectionCase{"all_four_in_line_order", "Motor test\rINDEX 0 1\rCB12 0 1\rPR 500 520\rCB11 1 0\r\r",
                       "INDEX=1\rCB12=1\rPR=500\rCB11=0\r"},
        CorrectionCase{"equal_bits_and_index", "Motor test\rCB11 1 1\rCB12 0 0\rINDEX 2 2\r\r", ""},
        CorrectionCase{"first_line_checked_but_not_for_index", "CB11 0 1 INDEX 0 1\rCB12 0 1\r\r",
                       "CB11=1\rCB12=1\r"},
        CorrectionCase{"stops_at_the_first_empty_line", "Motor test\rCB11 0 1\r\rCB12 0 1\r", "CB11=1\r"},
        CorrectionCase{"a_line_without_cr_is_not_examined", "Motor test\rCB11 0 1\rCB12 0 1", "CB11=1\r"},
        CorrectionCase{"blanks_between_the_values", "Motor test\rPR    4000   4090\r\r", "PR=4096\r"},
        CorrectionCase{"no_line_at_all", "", ""},
        CorrectionCase{"pulses_rounded_just_within_32_bits", "Motor test\rPR 0 2147482623\r\r", "PR=2147482624\r"},
        CorrectionCase{"difference_past_32_bits", "Motor test\rPR -2147483648 2147483000\r\r", "PR=2147482624\r"},
        CorrectionCase{"values_at_the_ends_of_32_bits", "Motor test\rCB11 -2147483648 2147483647\r\r",
                       "CB11=2147483647\r"}));

struct RefusedCase {
  const char* name;
  const char* answer;
  const char* refused;  // the line that holds a value out of range
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class MotorTestAnswerOutOfRange : public ::testing::TestWithParam<RefusedCase> {};

// Such a value would wrap: the whole answer is refused, nothing is corrected.
TEST_P(MotorTestAnswerOutOfRange, IsRefusedWithItsLine) {
  std::string refused;
  // std::nullopt covers the whole answer: in the case with a good CB11 line ahead of the bad INDEX
  // line, the good correction is dropped too.
  EXPECT_EQ(CMachineMotorSetupWizard::Corrections(GetParam().answer, &refused), std::nullopt);
  EXPECT_EQ(refused, GetParam().refused);
}

// 2147483600 fits 32 bits by itself, but its nearest multiple of 1024 is 2147483648, one past the
// largest signed value. 4294967297 is 2^32 + 1 and would wrap to 1, a believable bit.
INSTANTIATE_TEST_SUITE_P(
    Cases, MotorTestAnswerOutOfRange,
    ::testing::Values(
        RefusedCase{"pulses_rounded_past_32_bits", "Motor test\rPR 0 2147483600\r\r", "PR 0 2147483600"},
        RefusedCase{"found_value_past_32_bits", "Motor test\rCB11 0 4294967297\r\r", "CB11 0 4294967297"},
        RefusedCase{"set_value_past_64_bits", "Motor test\rCB12 99999999999999999999 1\r\r",
                    "CB12 99999999999999999999 1"},
        RefusedCase{"index_after_good_lines", "Motor test\rCB11 0 1\rINDEX -2147483649 0\r\r",
                    "INDEX -2147483649 0"},
        RefusedCase{"first_line", "PR 1 3000000000\rCB11 0 1\r\r", "PR 1 3000000000"}),
    [](const auto& info) { return std::string(info.param.name); });

// The sheet as the operation sees it: the current-filter step goes straight
// on, closing deletes the operation as the real sheet does.
class RecordingSheet : public IMotorSetupWizardSheet {
public:
  void StartCurrentFilterStep() override {
    // Recorded before the operation is called back, so that whatever the step reports in turn
    // lands after it in the list.
    events.push_back("filter step");
    op->StartCurrentFilterStep();
  }
  void BackToBasics() override { events.push_back("basics"); }
  void OpenAutoTuning(std::uint8_t address) override { events.push_back("auto tuning " + std::to_string(address)); }
  void CloseWizard() override {
    events.push_back("close");
    // The operation is deleted from inside its own call to the sheet, so it may not touch its
    // members once this returns. Nulling op lets Run notice the end and makes the delete in
    // TearDown harmless.
    delete op;
    op = nullptr;
  }
  CMachineMotorSetupWizard* op = nullptr;
  std::vector<std::string> events;
};

// Set and found values agree on every line, so this answer yields no correction and one pass is
// enough. The empty string is the blank line that ends the answer.
const std::vector<std::string> kClean{"Motor test", "PR 4096 4096", "CB11 0 0", "CB12 1 1", "INDEX 0 0", ""};

// Members are destroyed in reverse order, so the harness o outlives the sheet and the windows. The
// wizard itself is deleted earlier, in TearDown, while everything it refers to still exists.
class MotorSetupWizardOperationTest : public ::testing::Test {
protected:
  void SetUp() override {
    kdv_ = &o.Kdv(3);
    kdv_->Store().Set("MO", std::nullopt, "0");
    kdv_->Store().Set("MAXFREQ", std::nullopt, "2");
    // Together with MAXFREQ = 2 this selects RCPI1000_4.RCP, the one recipe laid down below; a
    // test that changes either answer has to add its own recipe files.
    kdv_->Store().Set("CB", 2, "1");
    kdv_->Reply("TUNE4", {"OK"});
    kdv_->Reply("DATA", filtertest::kData);
    kdv_->Reply("MTEST", kClean);
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // The test name keeps the folders of different tests apart. For a parameterised test it
    // contains a slash, so the path is nested, which create_directories copes with.
    root_ = fs::temp_directory_path() / ("qv_motorsetup_" + std::string(test->name()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "Kaldren2");
    filtertest::WriteAll(root_ / "Kaldren2" / "RCPI1000_4.RCP", "recipe");
    platform::SetProgramFolder(root_.string());
    // Taken before the wizard exists, so that TearDown restores the directory as it was ahead of
    // the test.
    previousDirectory_ = platform::CurrentDirectory();
    InstallCurrentFilterWindows(&windows);
    sheet.op = new CMachineMotorSetupWizard(o.Bus(), 3, &sheet);
    sheet.op->Start();
  }
  void TearDown() override {
    // Goes first, while the filter windows are still installed; op is null when the wizard has
    // closed itself, and deleting null does nothing.
    delete sheet.op;
    InstallCurrentFilterWindows(nullptr);
    // Restored before the folder is removed, because Windows will not remove a folder that is the
    // current directory. The error_code overload then keeps a failed removal from throwing.
    platform::SetCurrentDirectory(previousDirectory_);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  // Runs until the wizard waits for the user or has closed.
  void Run(std::uint8_t poles, float mean, float peak, int pulses) {
    sheet.op->SetBasics(poles, mean, peak, pulses);
    // op is tested first since the sheet may have deleted it during the last tick. The state alone
    // is not enough: a live count of 2 means the idle operation and the wizard, so a filter
    // optimisation that is still alive keeps the loop going.
    o.RunUntil([this] { return !sheet.op || (sheet.op->GetState() % 18 == 0 && o.machines.LiveCount() == 2); },
               60000);
  }
  std::vector<std::string> Wire() const {
    std::vector<std::string> wire;
    for (const std::string& received : o.h.line.Received()) {
      // One character is cut, which suits a one-digit address such as 3. The probe consists of the
      // address alone and becomes the empty string that heads the expected lists.
      const std::string line = received.substr(1);  // without the address
      // rfind with position 0 gives 0 when the line starts with the prefix and npos otherwise, so
      // a nonzero result keeps the line. What is dropped is the traffic of the filter
      // optimisation, leaving the wizard's own commands.
      if (line != "TUNE4" && line != "DATA" && line.rfind("VPAR", 0) && line.rfind("PPAR", 0)) wire.push_back(line);
    }
    return wire;
  }

  optest::OperationHarness o;
  optest::InstalledTransfers transfers;
  filtertest::FilterRecord record;
  filtertest::RecordingFilterWindows windows{record};
  RecordingSheet sheet;
  sim::SimKdv2x* kdv_ = nullptr;
  fs::path root_;
  std::string previousDirectory_;
};

TEST_F(MotorSetupWizardOperationTest, ACleanFirstPassOptimisesTheFilterAndOpensAutoTuningOnOk) {
  o.h.questions.Expect("All Done...", platform::Answer::Ok);
  Run(8, 2.5f, 7.5f, 4000);
  // The order matters: the basics go out before MTEST, the two settings that choose the recipe
  // follow a clean test, and KPHASE=1 and CGAIN=1 come after the optimisation, whose lines Wire
  // leaves out.
  EXPECT_EQ(Wire(), (std::vector<std::string>{"", "POL=8", "CA=2.50", "CP=7.50", "PR=4000", "MTEST", "MAXFREQ",
                                              "CB2", "MO", "KPHASE=1", "CGAIN=1"}));
  EXPECT_EQ(record.iTuneCalls, (std::vector<int>{4})) << "CB2 = 1 is the 5 kHz loop";
  EXPECT_EQ(sheet.events, (std::vector<std::string>{"filter step", "auto tuning 3", "close"}));
  EXPECT_EQ(sheet.op, nullptr);
}

TEST_F(MotorSetupWizardOperationTest, CancelAtTheEndClosesWithoutTheSheetAndPulsesZeroAreNotSent) {
  o.h.questions.Expect("All Done...", platform::Answer::Cancel);
  Run(4, 1.0f, 3.0f, 0);
  const std::vector<std::string> wire = Wire();
  EXPECT_EQ(std::count(wire.begin(), wire.end(), "MTEST"), 1);
  // With 0 pulses the PR= command is left out altogether rather than sent as PR=0.
  EXPECT_TRUE(std::none_of(wire.begin(), wire.end(), [](const std::string& l) { return l.rfind("PR=", 0) == 0; }));
  EXPECT_EQ(sheet.events, (std::vector<std::string>{"filter step", "close"}));
}

TEST_F(MotorSetupWizardOperationTest, CorrectionsAreSentOneByOneThenTheTestRunsAgain) {
  kdv_->Reply("MTEST", {"Motor test", "PR 4000 4090", "CB11 0 1", ""});
  o.afterTick = [this] {
    // The reply may change only once the first MTEST has been answered. A later line on the wire
    // proves that: while "3MTEST" is still the last one, swapping would replace the faulty answer
    // before it was used.
    if (kdv_->Count("MTEST") == 1 && o.h.line.Received().back() != "3MTEST") kdv_->Reply("MTEST", kClean);
  };
  o.h.questions.Expect("All Done...", platform::Answer::Cancel);
  Run(8, 2.5f, 7.5f, 4000);
  EXPECT_EQ(Wire(), (std::vector<std::string>{"", "POL=8", "CA=2.50", "CP=7.50", "PR=4000", "MTEST", "PR=4096", "CB11=1",
                                              "MTEST", "MAXFREQ", "CB2", "MO", "KPHASE=1", "CGAIN=1"}));
}

TEST_F(MotorSetupWizardOperationTest, TheFifthPassGivesUpAndNextStartsAfresh) {
  kdv_->Reply("MTEST", {"Motor test", "CB11 0 1", ""});
  o.h.questions.Expect("Error: Unable to detect motor settings!", platform::Answer::Ok);
  Run(8, 2.5f, 7.5f, 0);
  // Passes one to four each find CB11 wrong and send CB11=1. The fifth finds it wrong again and
  // gives up without sending, hence five tests but four corrections.
  EXPECT_EQ(kdv_->Count("MTEST"), 5);
  EXPECT_EQ(kdv_->Count("CB11=1"), 4);
  EXPECT_EQ(sheet.events, (std::vector<std::string>{"basics"}));
  EXPECT_EQ(sheet.op->GetState(), 0);

  kdv_->Reply("MTEST", kClean);
  o.h.questions.Expect("All Done...", platform::Answer::Cancel);
  Run(8, 2.5f, 7.5f, 0);
  // The controller's count runs on from the first run: 5 + 1 clean pass = 6. The same operation is
  // used again, since giving up leaves it alive in state 0.
  EXPECT_EQ(kdv_->Count("MTEST"), 6);
  EXPECT_EQ(sheet.events, (std::vector<std::string>{"basics", "filter step", "close"}));
}

TEST_F(MotorSetupWizardOperationTest, AnErrorReplyIsSaidAndTheBasicsComeBack) {
  // The key ends in "=", so it answers the setting POL=8 and leaves a plain POL query alone.
  kdv_->Reply("POL=", {"E3:Value out of range"});
  Run(8, 2.5f, 7.5f, 0);
  EXPECT_EQ(sheet.op->GetState(), 0);
  EXPECT_EQ(kdv_->Count("CA=2.50"), 0);
  EXPECT_EQ(sheet.events, (std::vector<std::string>{"basics"}));
  EXPECT_TRUE(o.h.questions.Saw("Value out of range")) << "the collected message";
}

TEST_F(MotorSetupWizardOperationTest, AMotorTestValueOutOfRangeIsAnErrorReplyAndNothingIsSent) {
  kdv_->Reply("MTEST", {"Motor test", "PR 0 2147483600", ""});
  Run(8, 2.5f, 7.5f, 4000);
  // PR=4000 went out before the test, so the last line is what shows that no PR= or other
  // correction came after it.
  EXPECT_EQ(Wire().back(), "MTEST") << "no correction follows";
  EXPECT_EQ(kdv_->Count("MTEST"), 1);
  EXPECT_EQ(sheet.op->GetState(), 0);
  EXPECT_EQ(sheet.events, (std::vector<std::string>{"basics"}));
  EXPECT_TRUE(o.h.questions.Saw("'MTEST' resulted in the following:\r\nError: 'PR 0 2147483600'"));
}

// One pair of answers to the filter step's queries, with either the recipe it must lead to or the
// command that must be refused.
struct SettingCase {
  const char* name;
  const char* bandwidth;  // the answers to "MAXFREQ" and "CB2"
  const char* pwm;
  const char* recipe;     // copied for the tune; empty when an answer is refused
  const char* refused;    // the command whose answer is an error reply
};

void PrintTo(const SettingCase& c, std::ostream* os) { *os << c.name; }

class MotorSetupSettingAnswer : public MotorSetupWizardOperationTest,
                                public ::testing::WithParamInterface<SettingCase> {};

// The bandwidth index and the PWM bit choose the recipe: taken whole, and
// one outside its range is refused rather than read as another.
TEST_P(MotorSetupSettingAnswer, ChoosesItsRecipeOrIsAnErrorReply) {
  const SettingCase& c = GetParam();
  // The extra files are what a misread answer would pick. MAXFREQ=260 cut to a byte is 4 and would
  // find RCPI1600.RCP; CB2=257 cut to a byte is 1 and would find RCPI400_4.RCP. Without them a
  // wrong reading could fail for want of a file and look like a refusal.
  for (const char* recipe : {"RCPI400.RCP", "RCPI1600_4.RCP", "RCPI400_4.RCP", "RCPI1600.RCP"})
    filtertest::WriteAll(root_ / "Kaldren2" / recipe, recipe);
  kdv_->Reply("MAXFREQ", {c.bandwidth});
  kdv_->Reply("CB2", {c.pwm});
  if (*c.recipe) o.h.questions.Expect("All Done...", platform::Answer::Cancel);
  Run(8, 2.5f, 7.5f, 0);
  if (*c.recipe) {
    EXPECT_EQ(record.recipe, c.recipe);
    EXPECT_EQ(sheet.events, (std::vector<std::string>{"filter step", "close"}));
    return;
  }
  EXPECT_TRUE(record.iTuneCalls.empty());
  // For a refused MAXFREQ this also shows that CB2 was not asked.
  EXPECT_EQ(Wire().back(), c.refused) << "nothing follows the refused answer";
  EXPECT_TRUE(o.h.questions.Saw(std::string("'") + c.refused + "' resulted in the following:\r\nError: '" +
                                (std::string(c.refused) == "CB2" ? c.pwm : c.bandwidth) + "'"));
  // The refusal comes after the sheet has entered the filter step, so both events are expected,
  // and the wizard stays alive for another try.
  EXPECT_EQ(sheet.events, (std::vector<std::string>{"filter step", "basics"}));
  ASSERT_NE(sheet.op, nullptr);
  EXPECT_EQ(sheet.op->GetState(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MotorSetupSettingAnswer,
    ::testing::Values(
        SettingCase{"lowest_bandwidth_at_20_kHz", "MAXFREQ=0", "CB2=0", "RCPI400.RCP", ""},
        SettingCase{"highest_bandwidth_at_5_kHz", "MAXFREQ=4", "CB2=1", "RCPI1600_4.RCP", ""},
        SettingCase{"bandwidth_that_a_byte_cuts_to_4", "MAXFREQ=260", "CB2=0", "", "MAXFREQ"},
        SettingCase{"bandwidth_past_the_list", "MAXFREQ=5", "CB2=0", "", "MAXFREQ"},
        SettingCase{"bandwidth_below_the_list", "MAXFREQ=-1", "CB2=0", "", "MAXFREQ"},
        SettingCase{"bandwidth_that_32_bits_wrap_to_2", "MAXFREQ=4294967298", "CB2=0", "", "MAXFREQ"},
        SettingCase{"bandwidth_no_number", "MAXFREQ=high", "CB2=0", "", "MAXFREQ"},
        SettingCase{"bandwidth_empty", "MAXFREQ=", "CB2=0", "", "MAXFREQ"},
        SettingCase{"pwm_that_a_byte_cuts_to_1", "MAXFREQ=0", "CB2=257", "", "CB2"},
        SettingCase{"pwm_no_bit", "MAXFREQ=0", "CB2=2", "", "CB2"},
        SettingCase{"pwm_no_number", "MAXFREQ=0", "CB2=on", "", "CB2"}),
    [](const auto& info) { return std::string(info.param.name); });

struct AbsentCase {
  const char* name;
  std::uint8_t address;
};

void PrintTo(const AbsentCase& c, std::ostream* os) { *os << c.name; }

class NoKdv2xxAtTheAddress : public MotorSetupWizardOperationTest, public ::testing::WithParamInterface<AbsentCase> {};

TEST_P(NoKdv2xxAtTheAddress, IsSaidAndNothingButTheProbeIsSent) {
  o.Tqx(4);
  const std::uint8_t address = GetParam().address;
  // The wizard from SetUp is bound to address 3, so it is replaced. It is deleted first, which
  // keeps the live count that Run waits for at 2.
  delete sheet.op;
  sheet.op = new CMachineMotorSetupWizard(o.Bus(), address, &sheet);
  sheet.op->Start();
  Run(8, 2.5f, 7.5f, 4000);
  ASSERT_FALSE(o.h.line.Received().empty());
  for (const std::string& line : o.h.line.Received())
    EXPECT_EQ(line.find_first_not_of("0123456789"), std::string::npos) << line << ": the empty probe only, plain or signed";
  EXPECT_TRUE(o.h.questions.Saw("No KDV2xx controller detected at address " + std::to_string(address)));
  EXPECT_EQ(sheet.events, (std::vector<std::string>{"basics"}));
  EXPECT_EQ(sheet.op->GetState(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, NoKdv2xxAtTheAddress,
                         ::testing::Values(AbsentCase{"nothing_answers", 7}, AbsentCase{"another_family", 4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MotorSetupWizardOperationTest, ASilentControllerIsSaidAndTheBasicsComeBack) {
  // An empty reply list means the controller stays silent on this command, so the wizard has to
  // run into its timeout.
  kdv_->Reply("MTEST", {});
  Run(8, 2.5f, 7.5f, 0);
  EXPECT_EQ(sheet.op->GetState(), 0);
  EXPECT_EQ(sheet.events, (std::vector<std::string>{"basics"}));
  EXPECT_TRUE(o.h.questions.Saw("Timeout while setting up the motor..."));
}

TEST_F(MotorSetupWizardOperationTest, AFailedOptimisationReleasesItsCopyAndBringsTheBasicsBack) {
  record.flags = 0x010;
  o.h.questions.Expect("ITune results:", platform::Answer::Ok);
  Run(8, 2.5f, 7.5f, 0);
  EXPECT_EQ(sheet.op->GetState(), 0);
  EXPECT_EQ(sheet.events, (std::vector<std::string>{"filter step", "basics"}));
  EXPECT_EQ(o.machines.LiveCount(), 2u) << "the idle operation and the wizard";
}

TEST_F(MotorSetupWizardOperationTest, ClosingDuringTheOptimisationStopsItWithoutReportingToTheGoneWizard) {
  bool closed = false;
  o.afterTick = [this, &closed] {
    // Waits for TUNE4 so that the wizard goes away with the optimisation under way. The flag makes
    // the deletion happen once, although the hook runs after every tick.
    if (closed || kdv_->Count("TUNE4") == 0) return;
    closed = true;
    delete sheet.op;
    sheet.op = nullptr;
  };
  sheet.op->SetBasics(8, 2.5f, 7.5f, 0);
  // Run would return as soon as op is null, before the optimisation has wound down. Waiting for
  // idle gives a late report to the deleted wizard the chance to show.
  ASSERT_TRUE(o.RunUntilIdle());
  EXPECT_TRUE(closed);
  // KPHASE=1 is the first command after a finished optimisation, so a count of 0 shows that the
  // wizard did not carry on.
  EXPECT_EQ(kdv_->Count("KPHASE=1"), 0);
  EXPECT_FALSE(record.windowAlive);
}

}  // namespace
