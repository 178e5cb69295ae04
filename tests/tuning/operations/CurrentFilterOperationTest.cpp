/*
 * Runs the current-filter optimisation against a simulated controller and a recording library,
 * first alone, then as the child of the auto-tune and of the recipe tuning. A run checks the mode,
 * sends TUNE4, reads DATA, writes the measurement and recipe into a work folder, calls the library
 * there and sends the resulting words as parameters. The tests compare the lines on the wire, the
 * messages shown, the files the library saw and how the parent was told. The fixture gives its
 * tests a temporary program folder, and the process's current directory is shared state that must
 * be put back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "parameters/CParameter.h"
#include "parameters/CParameters.h"
#include "platform/Files.h"
#include "tests/machines/OperationTestKit.h"
#include "tests/tuning/operations/CurrentFilterKit.h"
#include "tests/tuning/operations/RecipeTuningKit.h"
#include "tests/machines/ParameterTestKit.h"
#include "tuning/operations/CCurrentFilterStarter.h"
#include "tuning/operations/CMachineAutoTune.h"
#include "tuning/operations/CMachineOptimizeCurrentFilter.h"
#include "tuning/operations/CMachineReceptTuning.h"
#include "tuning/operations/IAutoTuneDialogs.h"

namespace {

namespace fs = std::filesystem;
using filtertest::FilterRecord;
using filtertest::ReadAll;
using filtertest::RecordingFilterWindows;
using filtertest::WriteAll;

// A parent operation that only records how its child ended.
class RecordingParent : public CMachine {
public:
  // No bus is needed, since this operation sends nothing; its callbacks note which way the child
  // ended.
  RecordingParent() : CMachine(nullptr, 0) {}
  void Start() override {}
  void OnAnswer(const std::string&, const std::string&) override { events.push_back("answer"); }
  bool OnPartAnswer(const std::string&) override { return false; }
  void OnTimeout(const std::string&) override { events.push_back("timeout"); }
  void OnAbort() override { events.push_back("abort"); }
  std::vector<std::string> events;
};

// The heading that precedes the library's own lines in its warnings file. The message expected
// from a refused run holds just the text after it.
constexpr const char* kWarningsHeading =
    "**************** WARNINGS / ERRORS *******************\r\n\r\nPROJECT: x\r\nDATE: 1-1-2026\r\n"
    "TIME: 10:00:00\r\n";

struct RecordingPage : ICurrentFilterPage {
  void OnOptimizeCurrentFilterDone() override { ++done; }
  int done = 0;
};


class CurrentFilterOperationTest : public ::testing::Test {
protected:
  // The folder is named after the test. A parameterised name such as "Test/no_data" holds a slash
  // and gives nested folders, which create_directories makes in one call.
  void SetUp() override {
    kdv_ = &o.Kdv(0);
    kdv_->Store().Set("MO", std::nullopt, "0");
    kdv_->Reply("TUNE4", {"OK"});
    kdv_->Reply("DATA", filtertest::kData);
    parameters_ = o.Bus()->CopyCommandList(0);
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = fs::temp_directory_path() / ("qv_currentfilter_" + std::string(test->name()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "Kaldren2");
    // The content of a recipe is its own name, so the copy the library reads tells which one was
    // chosen.
    for (const char* name : {"RCPI1000.RCP", "RCPI1000_4.RCP", "RCPI400.RCP"})
      WriteAll(root_ / "Kaldren2" / name, std::string("recipe ") + name);
    platform::SetProgramFolder(root_.string());
    previousDirectory_ = platform::CurrentDirectory();
    platform::SetCurrentDirectory(root_.string());
  }
  // The process leaves the folder before it is removed, because some systems refuse to delete a
  // current directory. The error code keeps a failed removal from throwing out of the tear-down.
  void TearDown() override {
    platform::SetCurrentDirectory(previousDirectory_);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  // The defaults select RCPI1000.RCP and an intDiv of 1. The fixture does not own the operation it
  // starts. A failed assertion here returns from Run alone, so the test body goes on to its own
  // checks.
  void Run(int bandwidth = 2, std::uint8_t pwm5kHz = 0) {
    (new CMachineOptimizeCurrentFilter(o.Bus(), 0, bandwidth, pwm5kHz, parameters_.get(), &parent, windows))->Start();
    // The step test may take up to its time-out.
    ASSERT_TRUE(o.RunUntilIdle(40000));
  }
  // Gives the lines after the first occurrence of the given one. The result is empty both when
  // that line was last and when it was never sent.
  std::vector<std::string> SentAfter(const std::string& first) const {
    const auto& wire = o.h.line.Received();
    const auto from = std::find(wire.begin(), wire.end(), first);
    return {from == wire.end() ? from : from + 1, wire.end()};
  }
  int Sent(const std::string& line) const {
    return static_cast<int>(std::count(o.h.line.Received().begin(), o.h.line.Received().end(), line));
  }
  bool Says(const std::string& text) const { return o.h.questions.Saw(text); }

public:
  optest::OperationHarness o;
  optest::InstalledTransfers transfers;
  FilterRecord record;
  RecordingFilterWindows windows{record};
  RecordingParent parent;
  std::unique_ptr<CParameters> parameters_;
  sim::SimKdv2x* kdv_ = nullptr;
  fs::path root_;
  std::string previousDirectory_;
};

// The second to fourth words are sent divided by 4096: 8192 gives 2.0, 2048 gives 0.5 and 6144
// gives 1.5. The last four go unscaled, as 7.0, -3.0, 100.0 and 12.0, and the leading 0 has no
// line of its own. The same seven values go to VPAR and to PPAR.
TEST_F(CurrentFilterOperationTest, TheWordsGoToVparAndPparInPassiveMode) {
  Run();
  EXPECT_EQ(SentAfter("DATA"), (std::vector<std::string>{
                                   "VPAR0=2.0", "VPAR1=0.5", "VPAR2=1.5", "VPAR3=7.0", "VPAR4=-3.0", "VPAR28=100.0",
                                   "VPAR29=12.0", "PPAR0=2.0", "PPAR1=0.5", "PPAR2=1.5", "PPAR3=7.0", "PPAR4=-3.0",
                                   "PPAR28=100.0", "PPAR29=12.0", "KPHASE=1", "CGAIN=1"}));
  EXPECT_EQ(Sent("TUNE4"), 1);
  EXPECT_EQ(Sent("MO=0"), 0);
  EXPECT_EQ(parent.events, (std::vector<std::string>{"answer"}));
  // Sixteen steps match the sixteen lines after DATA: seven VPAR, seven PPAR, KPHASE and CGAIN.
  EXPECT_EQ(record.stepRange, 16);
  EXPECT_EQ(record.steps, 16);
  EXPECT_EQ(record.timeBarStarts, 1);
  EXPECT_EQ(record.timeBarStops, 1);
  EXPECT_FALSE(record.windowAlive);
  EXPECT_TRUE(o.h.questions.Texts().empty());
}

TEST_F(CurrentFilterOperationTest, TheLibrarySeesTheMeasurementAndTheRecipeInTheWorkFolder) {
  Run();
  ASSERT_EQ(record.iTuneCalls, (std::vector<int>{1}));
  EXPECT_EQ(fs::path(record.directoryAtITune), root_ / "Kaldren2");
  // The second to fourth values are written as whole numbers, cut and not rounded: 4096.7 becomes
  // 4096. The others get six decimals.
  EXPECT_EQ(record.measurement,
            "230.500000\r\n3\r\n4096\r\n1\r\n0.250000\r\n0.500000\r\n0.750000\r\n1.000000\r\n");
  EXPECT_EQ(fs::path(record.project), root_ / "Kaldren2");
  EXPECT_EQ(record.recipe, "recipe RCPI1000.RCP");
  // The library saw the work folder as current, yet after the run the directory is the one set
  // before it.
  EXPECT_EQ(fs::path(platform::CurrentDirectory()), root_);
}

// With the last argument at 1, the recipe name gains "_4" and the library is given 4 where it
// otherwise gets 1.
TEST_F(CurrentFilterOperationTest, The5kHzLoopTakesTheQuarterRecipeAndIntDiv4) {
  Run(2, 1);
  EXPECT_EQ(record.recipe, "recipe RCPI1000_4.RCP");
  EXPECT_EQ(record.iTuneCalls, (std::vector<int>{4}));
}

// MO=0 must go out before TUNE4, and the mode found at the start, 2, is written back after the
// last parameter.
TEST_F(CurrentFilterOperationTest, AnotherModeIsLeftAfterAskingAndRestoredAtTheEnd) {
  kdv_->Store().Set("MO", std::nullopt, "2");
  o.h.questions.Expect("requires controller to be in passive mode (mode 0)", platform::Answer::Ok);
  Run();
  EXPECT_EQ(SentAfter("MO"), (std::vector<std::string>{"MO=0", "TUNE4", "DATA", "VPAR0=2.0", "VPAR1=0.5",
                                                        "VPAR2=1.5", "VPAR3=7.0", "VPAR4=-3.0", "VPAR28=100.0",
                                                        "VPAR29=12.0", "PPAR0=2.0", "PPAR1=0.5", "PPAR2=1.5",
                                                        "PPAR3=7.0", "PPAR4=-3.0", "PPAR28=100.0", "PPAR29=12.0",
                                                        "KPHASE=1", "CGAIN=1", "MO=2"}));
  // One step more than a run that starts in passive mode, although two lines are added, MO=0 and
  // MO=2.
  EXPECT_EQ(record.steps, 17);
  EXPECT_EQ(parent.events, (std::vector<std::string>{"answer"}));
}

TEST_F(CurrentFilterOperationTest, CancelAtTheModeQuestionSendsNothing) {
  kdv_->Store().Set("MO", std::nullopt, "2");
  o.h.questions.Expect("requires controller to be in passive mode (mode 0)", platform::Answer::Cancel);
  Run();
  // The mode had been read, and nothing followed it on the wire.
  EXPECT_TRUE(SentAfter("MO").empty());
  EXPECT_EQ(parent.events, (std::vector<std::string>{"abort"}));
}

// A way for the run to fail: arrange alters the prepared fixture just before Run, and
// libraryCalled tells whether the failure comes before or after the library's turn. The name
// becomes part of the test's name, so it must be unique and hold no spaces.
struct FailureCase {
  const char* name;
  std::function<void(CurrentFilterOperationTest&)> arrange;
  const char* message;
  bool libraryCalled;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// Adding the parameter interface to the fixture lets these tests share its set-up with the plain
// ones.
class CurrentFilterFailureTest : public CurrentFilterOperationTest,
                                 public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CurrentFilterFailureTest, EndsWithItsMessageSendingNothingAndTheParentHearsOfIt) {
  const FailureCase& c = GetParam();
  c.arrange(*this);
  Run();
  if (*c.message) {
    EXPECT_TRUE(Says(c.message)) << (o.h.questions.Texts().empty() ? "" : o.h.questions.Texts().back());
    EXPECT_FALSE(Says("EARLIER RUN"));
  } else {
    EXPECT_TRUE(o.h.questions.Texts().empty());
  }
  EXPECT_EQ(record.iTuneCalls.size(), c.libraryCalled ? 1u : 0u);
  // KPHASE=1 follows the filter words on the wire, so its absence shows that the writing was not
  // completed.
  EXPECT_EQ(Sent("KPHASE=1"), 0);
  // The parent hears "abort" for a silent controller too; the child's time-out is not passed on as
  // one.
  EXPECT_EQ(parent.events, (std::vector<std::string>{"abort"}));
  EXPECT_FALSE(record.windowAlive);
  // The library's folder is current only for the call, whatever failed.
  EXPECT_EQ(fs::path(platform::CurrentDirectory()), root_);
}

// The cases marked false fail before the library is called: in the mode, the step test, its data
// or the files. Warnings stop the run as errors do: flags 0x003 set two bits, give two lines and
// leave the parameters unsent. The mode 2147483648 is one more than a signed 32-bit number can
// hold.
INSTANTIATE_TEST_SUITE_P(
    Cases, CurrentFilterFailureTest,
    ::testing::Values(
        FailureCase{"no_data",
                    [](CurrentFilterOperationTest& t) { t.kdv_->Reply("DATA", {"DATA1=5"}); },
                    "KDV20P firmware must be version 3.00 or greater\r\nAborting \"Current Filter Optimization\"",
                    false},
        FailureCase{"both_filter_warnings", [](CurrentFilterOperationTest& t) { t.record.flags = 0x003; },
                    "ITune results:\r\nWARNING: FILTER ZERO PLACED OUTSIDE UNITCIRCLE !\r\n"
                    "WARNING: FILTER POLE PLACED OUTSIDE UNITCIRCLE !",
                    true},
        FailureCase{"refused_with_the_library_reason",
                    [](CurrentFilterOperationTest& t) {
                      // 0x020 is 32, the number shown in the message.
                      t.record.flags = 0x020;
                      t.record.warnings = std::string(kWarningsHeading) +
                                          "ERROR:  ENCODER COUNTS PER ELECTRICAL PERIOD ARE 0\r\n";
                    },
                    "ITune results:\r\nERROR: Exception in KALDREN2.DLL! (32)\r\n\r\nWARNERR.TXT:\r\n"
                    "ERROR:  ENCODER COUNTS PER ELECTRICAL PERIOD ARE 0",
                    true},
        // A warnings file of an earlier run says nothing of this one.
        FailureCase{"refused_beside_an_old_warnings_file",
                    [](CurrentFilterOperationTest& t) {
                      t.record.flags = 0x020;
                      WriteAll(t.root_ / "Kaldren2" / "WARNERR.TXT",
                               std::string(kWarningsHeading) + "ERROR:  FROM AN EARLIER RUN\r\n");
                    },
                    "ITune results:\r\nERROR: Exception in KALDREN2.DLL! (32)", true},
        FailureCase{"no_params", [](CurrentFilterOperationTest& t) { t.record.writeParams = false; },
                    "Failed to open PARAMS.BIN", true},
        FailureCase{"unwritable_measurement",
                    [](CurrentFilterOperationTest& t) { fs::create_directory(t.root_ / "Kaldren2" / "MEASDATA.TXT"); },
                    "Could NOT write project files!", false},
        FailureCase{"no_recipe",
                    [](CurrentFilterOperationTest& t) { fs::remove(t.root_ / "Kaldren2" / "RCPI1000.RCP"); },
                    "Could NOT copy recipe!", false},
        FailureCase{"silent_controller", [](CurrentFilterOperationTest& t) { t.kdv_->Reply("TUNE4", {}); },
                    "Timeout while Optimizing filter...", false},
        // The mode is written back at the end: one held to 32 bits would be another.
        FailureCase{"mode_past_32_bits", [](CurrentFilterOperationTest& t) { t.kdv_->Reply("MO", {"MO=2147483648"}); },
                    "'MO' resulted in the following:\r\nError: 'MO=2147483648'", false},
        FailureCase{"mode_no_number", [](CurrentFilterOperationTest& t) { t.kdv_->Reply("MO", {"MO=passive"}); },
                    "'MO' resulted in the following:\r\nError: 'MO=passive'", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Either file the library needs is named with the system's reason.
TEST_F(CurrentFilterOperationTest, UnwritableProjectFilesAreNamedWithTheReason) {
  // A directory in the place of the file makes opening it for writing fail with EISDIR, whatever
  // rights the test runs with.
  for (const char* name : {"MEASDATA.TXT", "PROJNAME.TXT"}) {
    SCOPED_TRACE(name);
    // The whole list of messages is compared below, so those of the previous pass have to go.
    o.h.questions.Clear();
    const fs::path file = root_ / "Kaldren2" / name;
    fs::remove_all(file);
    fs::create_directory(file);
    Run();
    EXPECT_EQ(o.h.questions.Texts(), std::vector<std::string>{"Could NOT write project files!\r\n" + file.string() +
                                                              ": " + std::strerror(EISDIR)});
    EXPECT_TRUE(record.iTuneCalls.empty());
    // Left in place, the blocked MEASDATA.TXT would stop the second pass before it reached
    // PROJNAME.TXT.
    fs::remove(file);
  }
}

constexpr const char* kFirmware =
    "KDV20P firmware must be version 3.00 or greater\r\nAborting \"Current Filter Optimization\"";

// A line put among good ones, with the outcome it must lead to: the firmware message, or an error
// reply that quotes the line.
struct DataCase {
  const char* name;
  const char* line;  // after the first four values
  const char* said;  // the line ends the answer before the last four values: the firmware message
};

void PrintTo(const DataCase& c, std::ostream* os) { *os << c.name; }

class CurrentFilterDataTest : public CurrentFilterOperationTest, public ::testing::WithParamInterface<DataCase> {};

// Values that never came are never tuned: the library is not called and no
// measurement is written.
TEST_P(CurrentFilterDataTest, AMalformedLineEndsTheAnswerOrIsAnErrorReply) {
  const DataCase& c = GetParam();
  // The bad line comes fifth and the four good values still follow it, so a reader that merely
  // skipped it would end up with all eight and go on to tune.
  std::vector<std::string> lines(filtertest::kData.begin(), filtertest::kData.begin() + 4);
  lines.push_back(c.line);
  lines.insert(lines.end(), filtertest::kData.begin() + 4, filtertest::kData.end());
  kdv_->Reply("DATA", lines);
  Run();
  // This compares addresses, not text, so a row that expects the firmware message has to name
  // kFirmware itself.
  const std::string said = c.said == kFirmware ? std::string(kFirmware)
                                               : std::string("'DATA' resulted in the following:\r\nError: '") + c.said + "'";
  EXPECT_TRUE(Says(said)) << (o.h.questions.Texts().empty() ? "" : o.h.questions.Texts().back());
  EXPECT_TRUE(record.iTuneCalls.empty());
  EXPECT_FALSE(fs::exists(root_ / "Kaldren2" / "MEASDATA.TXT"));
  EXPECT_TRUE(SentAfter("DATA").empty());
  EXPECT_EQ(parent.events, (std::vector<std::string>{"abort"}));
  EXPECT_FALSE(record.windowAlive);
}

// An index that can be read but lies outside 1 to 8, or is absent, ends the answer early. A number
// that does not fit is an error reply: 4294967297 is 2^32 + 1 and would become index 1 if cut to
// 32 bits, and 1e39 is beyond the largest float, about 3.4e38.
INSTANTIATE_TEST_SUITE_P(
    Cases, CurrentFilterDataTest,
    ::testing::Values(DataCase{"LowestIndex", "DATA-2147483648=1", kFirmware},
                      DataCase{"IndexZero", "DATA0=1", kFirmware},
                      DataCase{"IndexNine", "DATA9=0", kFirmware},
                      DataCase{"NoIndex", "DATA=0", kFirmware},
                      DataCase{"IndexWrappingToOne", "DATA4294967297=5", "DATA4294967297=5"},
                      DataCase{"IndexPast64Bits", "DATA99999999999999999999=1", "DATA99999999999999999999=1"},
                      DataCase{"ValuePastFloat", "DATA5=1e39", "DATA5=1e39"},
                      DataCase{"ValueNoNumber", "DATA5=nan", "DATA5=nan"}),
    [](const auto& info) { return std::string(info.param.name); });

// Index 7 has no recipe name. Run asserts that the harness falls idle, so an operation left
// waiting would fail there.
TEST_F(CurrentFilterOperationTest, ABandwidthWithoutARecipeEndsInsteadOfWaiting) {
  Run(7);
  EXPECT_TRUE(record.iTuneCalls.empty());
  EXPECT_EQ(parent.events, (std::vector<std::string>{"abort"}));
  EXPECT_EQ(fs::path(platform::CurrentDirectory()), root_);
}

// Here a page takes the parent's place in the constructor. Its callback carries no result, so the
// count rises for the good run and for the one that flags 0x010 make fail.
TEST_F(CurrentFilterOperationTest, ThePageIsToldOnSuccessAndOnFailure) {
  RecordingPage page;
  (new CMachineOptimizeCurrentFilter(o.Bus(), 0, 2, 0, parameters_.get(), &page, windows))->Start();
  ASSERT_TRUE(o.RunUntilIdle());
  EXPECT_EQ(page.done, 1);
  record.flags = 0x010;
  (new CMachineOptimizeCurrentFilter(o.Bus(), 0, 2, 0, parameters_.get(), &page, windows))->Start();
  ASSERT_TRUE(o.RunUntilIdle());
  EXPECT_EQ(page.done, 2);
  EXPECT_TRUE(Says("ITune results:\r\nERROR: PARAMETER OUT OF RANGE"));
}

TEST_F(CurrentFilterOperationTest, TheSheetClosingEndsItAndTheParentHearsOfIt) {
  // Late answers hold the operation in its early states long enough for the wait below to catch it
  // there.
  kdv_->SetLate(50);
  auto* op = new CMachineOptimizeCurrentFilter(o.Bus(), 0, 2, 0, parameters_.get(), &parent, windows);
  op->Start();
  ASSERT_TRUE(o.RunUntil([&] { return op->GetState() == 5; }));
  // The operation was given a plain pointer to this list, so it has to be told before the list is
  // freed.
  o.machines.NotifyParametersDeleted(parameters_.get());
  parameters_.reset();
  ASSERT_TRUE(o.RunUntilIdle());
  EXPECT_EQ(parent.events, (std::vector<std::string>{"abort"}));
  // The sheet closed before the measurement was asked for, and it was not asked for afterwards.
  EXPECT_EQ(Sent("DATA"), 0);
}

// The lines come in order of rising bits: 0x120 gives the text of 0x020, then that of 0x100. The
// "(32)" is the value of that one bit, not of all the flags, which would be 288. 0xC00 holds the
// two bits without text, so the heading stands alone.
TEST(CurrentFilterTextTest, TheResultLinesFollowTheBitsAndTheLastTwoHaveNone) {
  EXPECT_EQ(CMachineOptimizeCurrentFilter::ITuneResultText(0x120),
            "ITune results:\r\nERROR: Exception in KALDREN2.DLL! (32)\r\nERROR: FILE NOT FOUND: \"MEASDATA.TXT\"");
  EXPECT_EQ(CMachineOptimizeCurrentFilter::ITuneResultText(0xC00), "ITune results:\r\n");
  EXPECT_EQ(CMachineOptimizeCurrentFilter::ITuneResultText(0x200),
            "ITune results:\r\nWARNING: REDUCTION OF TRANSFER-FUNCTION NOT POSSIBLE.");
}

// The first argument is an index from 0 to 4 and the second adds "_4" when it is 4. An index
// outside that range gives an empty name and not a neighbouring recipe.
TEST(CurrentFilterTextTest, RecipeNames) {
  EXPECT_EQ(CMachineOptimizeCurrentFilter::RecipeName(0, 1), "RCPI400.RCP");
  EXPECT_EQ(CMachineOptimizeCurrentFilter::RecipeName(4, 4), "RCPI1600_4.RCP");
  EXPECT_EQ(CMachineOptimizeCurrentFilter::RecipeName(5, 1), "");
  EXPECT_EQ(CMachineOptimizeCurrentFilter::RecipeName(-1, 1), "");
}

// The auto-tune's dialogs: OK to every prompt, Continue at the end.
struct AgreeingDialogs : IAutoTuneDialogs {
  int AskNextTest(const std::string&) override { return kOk; }
  int AskSaveReset() override { return kCancel; }
};

TEST_F(CurrentFilterOperationTest, TheAutoTuneRunsTheOptimisationBeforeItsTests) {
  kdv_->Store().Set("MAXFREQ", std::nullopt, "0");
  kdv_->Reply("TUNE2", {"OK"});
  kdv_->Reply("TUNE3=", {"TUNE3=0"});
  AgreeingDialogs dialogs;
  // The starter hands the auto-tune the recording windows, so its child works with the same record
  // as the other tests. Starter and dialogs are locals, and the run has to be over before they go.
  CCurrentFilterStarter starter(windows);
  auto* tune = new CMachineAutoTune(o.Bus(), 0, 4500, 9.0, 2.0, 800, 1, 0, 0, false, 256, parameters_.get(), true,
                                    {nullptr, &dialogs, &starter});
  tune->Start();
  ASSERT_TRUE(o.RunUntilIdle(60000));
  EXPECT_EQ(record.recipe, "recipe RCPI400.RCP");
  // CGAIN=1 is the last line of the optimisation, so whatever follows it belongs to the auto-tune;
  // TUNE2 must be first.
  const std::vector<std::string> after = SentAfter("CGAIN=1");
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(after.front(), "TUNE2");
}

// The recipe tuning's identification with the optimisation as its child; an
// abort while the child runs waits for it, which works on the operation's
// copy of the command list to its end.
class RecipeTuningWithOptimisationTest : public CurrentFilterOperationTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RecipeTuningWithOptimisationTest, TheRecipeTuningRunsTheOptimisationAsItsChild) {
  const bool abortWhileChildRuns = GetParam();
  kdv_->Reply("PROGSTAT", {"PROGSTAT=0"});
  kdv_->Reply("TUNE3=", {"TUNE3=0"});
  recipetest::SheetRecord sheetRecord;
  recipetest::RecordingDolvimarSheet sheet(sheetRecord);
  recipetest::WindowsRecord windowsRecord;
  recipetest::RecordingWindows recipeWindows(windowsRecord, &sheet);
  CCurrentFilterStarter starter(windows);
  auto* tuning = new CMachineReceptTuning(o.Bus(), 0, recipeWindows, &starter);
  tuning->Start();
  // The identification is started once the sheet has been enabled.
  ASSERT_TRUE(o.RunUntil([&] { return sheetRecord.enabled; }, 5000));
  bool aborted = false;
  // The torque tests' DATA answers every sample.
  std::vector<std::string> samples{"DATA1=201"};
  // Gives 201 lines, from DATA1=201 and DATA2=2 up to DATA201=201.
  for (int n = 2; n <= 201; ++n) samples.push_back("DATA" + std::to_string(n) + "=" + std::to_string(n));
  // Both the child and the torque tests ask "DATA" but need different answers. The eight values of
  // the fixture stay in force until TUNE3=201 goes out, and the samples replace them from then on.
  o.afterTick = [&] {
    if (o.h.line.Received().empty()) return;
    const std::string& last = o.h.line.Received().back();
    if (last == "TUNE3=201") kdv_->Reply("DATA", samples);
    // With TUNE4 as the last line sent, the child is still waiting for its step test, so the abort
    // falls in the middle of its work.
    if (!abortWhileChildRuns || aborted || last != "TUNE4") return;
    aborted = true;
    tuning->Abort();
  };
  tuning->StartIdentification(true, 100, false, 50, true, false);
  // Two ends are accepted: the window has closed, as after an abort, or the sheet is enabled again
  // with the operation back in state 0.
  const bool done = o.RunUntil([&] { return windowsRecord.ended > 0 || (sheetRecord.enabled && tuning->GetState() == 0); }, 60000);
  o.afterTick = nullptr;
  ASSERT_TRUE(done);
  // One call in both variants: the aborted tuning still lets its child go through to the library
  // and its writes.
  EXPECT_EQ(record.iTuneCalls.size(), 1u);
  const std::vector<std::string> after = SentAfter("CGAIN=1");
  if (abortWhileChildRuns) {
    EXPECT_TRUE(aborted);
    EXPECT_EQ(windowsRecord.ended, 1);
    EXPECT_TRUE(sheetRecord.destroyed);
    EXPECT_TRUE(after.empty()) << "nothing of the identification after the child";
    return;
  }
  EXPECT_EQ(sheetRecord.LastStatus(1), "OK");
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(after.front(), "TTQ=1022");
  EXPECT_EQ(sheetRecord.Count("OnIdentificationDone"), 1);
  // After a successful identification the operation stays open, and this Abort closes it.
  tuning->Abort();
  EXPECT_EQ(windowsRecord.ended, 1);
}

INSTANTIATE_TEST_SUITE_P(Child, RecipeTuningWithOptimisationTest, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "AbortedMeanwhile" : "Succeeds"); });

}  // namespace
