/*
 * Runs CMachineAutoTune against a simulated controller and checks the lines it sends, its prompts
 * and messages, the data it keeps and the way it ends. The page and dialogs write into one
 * TuneRecord, whose answers and onPrompt hook steer the run, while the starter remembers its
 * parent so that a test can finish the child itself. A test usually scripts replies, starts an
 * operation through Make and Run, then inspects the record and the wire. The working directory and
 * VitalValues are process-wide, so SetUp saves them and TearDown puts them back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "parameters/CParameter.h"
#include "parameters/CParameters.h"
#include "platform/Files.h"
#include "tests/machines/OperationTestKit.h"
#include "tuning/AutoTuneValues.h"
#include "tuning/operations/CMachineAutoTune.h"
#include "tuning/operations/IAutoTuneDialogs.h"
#include "tuning/operations/ICurrentFilterStarter.h"
#include "tuning/operations/ITunePage.h"

namespace {

using Data = std::array<float, CFilter::kDataSize>;

// What the run did to its page and dialogs, and how the dialogs answer.
struct TuneRecord {
  std::vector<std::string> status;
  std::vector<std::string> prompts;
  std::deque<int> promptAnswers;  // OK when empty
  // The Continue choice, which neither saves nor resets.
  int saveAnswer = IAutoTuneDialogs::kCancel;
  int saveAsked = 0;
  // One entry for each KeepData call, so the size also tells how often the page was given data.
  std::vector<Data> kept;
  // What LoadData hands to a recalculation in place of measured samples.
  Data stored{};
  // Counts only the calls that enable the controls; tests also use it as the sign that the tune
  // has ended.
  int enabled = 0;
  // Set by a test when its sheet closes; a page call after that fails the test through Touch.
  bool pageGone = false;
  // Gets the prompt's number, counted from 1, before the answer is returned, so it can change the
  // controller's replies for the step about to start.
  std::function<void(int prompt)> onPrompt;
};

class RecordingPage : public ITunePage {
public:
  explicit RecordingPage(TuneRecord& r) : r_(r) {}
  void ShowStatus(const std::string& text) override {
    Touch();
    r_.status.push_back(text);
  }
  void KeepData(std::span<const float, kDataSize> data) override {
    Touch();
    r_.kept.emplace_back();
    std::copy(data.begin(), data.end(), r_.kept.back().begin());
  }
  void LoadData(std::span<float, kDataSize> data) override {
    Touch();
    std::copy(r_.stored.begin(), r_.stored.end(), data.begin());
  }
  void EnableControls(bool enable) override {
    Touch();
    if (enable) ++r_.enabled;
  }

private:
  void Touch() { EXPECT_FALSE(r_.pageGone) << "the page was used after it closed"; }
  TuneRecord& r_;
};

class RecordingDialogs : public IAutoTuneDialogs {
public:
  explicit RecordingDialogs(TuneRecord& r) : r_(r) {}
  // The text is stored first so that the list's size is the number of this prompt, and the hook
  // runs before an answer is taken from the queue.
  int AskNextTest(const std::string& text) override {
    r_.prompts.push_back(text);
    if (r_.onPrompt) r_.onPrompt(static_cast<int>(r_.prompts.size()));
    if (r_.promptAnswers.empty()) return kOk;
    const int answer = r_.promptAnswers.front();
    r_.promptAnswers.pop_front();
    return answer;
  }
  int AskSaveReset() override {
    ++r_.saveAsked;
    return r_.saveAnswer;
  }

private:
  TuneRecord& r_;
};

// Keeps the child's parent so that the test decides how the child ends.
struct RecordingStarter : ICurrentFilterStarter {
  // Only records its arguments and starts nothing, so the tune stays waiting until a test calls
  // OnAnswer or Abort on parent.
  void StartOptimization(CControllerBus*, std::uint8_t, int bandwidth, std::uint8_t pwm, CParameters*,
                         CMachine& p) override {
    bandwidthIndex = bandwidth;
    pwm5kHz = pwm;
    parent = &p;
  }
  // -1 means that no child has been started.
  int bandwidthIndex = -1;
  int pwm5kHz = -1;
  CMachine* parent = nullptr;
};

// The DATA values of test t: velocity samples that rise like a motor's.
constexpr std::array<int, 6> kSamples{1, 8, 28, 49, 70, 88};

// Each value grows by 2 per test, so that averaging over the wrong tests changes the result: DATA2
// is 8, 10, 12 and 14 for t from 0 to 3.
std::vector<std::string> DataAnswer(int t) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < kSamples.size(); ++i)
    lines.push_back("DATA" + std::to_string(i + 1) + "=" + std::to_string(kSamples[i] + 2 * t));
  return lines;
}

class AutoTuneOperationTest : public ::testing::Test {
protected:
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = std::filesystem::temp_directory_path() / ("qv_autotune_" + std::string(test->name()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    previousDirectory_ = platform::CurrentDirectory();
    ASSERT_TRUE(platform::SetCurrentDirectory(folder_.string()));
    previousValues_ = VitalValues();
    kdv_ = &o.Kdv(0);
    kdv_->Store().Set("MO", std::nullopt, "0");
    kdv_->Store().Set("PR", std::nullopt, "4000");
    kdv_->Reply("TUNE2", {"OK"});
    // A reply of 0 lets the test count as done; a negative one makes the operation lower the
    // torque and repeat it.
    kdv_->Reply("TUNE3=", {"TUNE3=0"});
    kdv_->Reply("DATA", DataAnswer(0));
    parameters_ = o.Bus()->CopyCommandList(0);
    // Each test of the run answers its own samples.
    record.onPrompt = [this](int prompt) {
      // Prompt 1 comes before TUNE2, which reads no DATA, so the four TUNE3 tests follow prompts 2
      // to 5 and get t = 0 to 3.
      if (prompt >= 2) kdv_->Reply("DATA", DataAnswer(prompt - 2));
    };
  }
  void TearDown() override {
    VitalValues() = previousValues_;
    // The current directory must be changed back before the folder is removed, as some platforms
    // refuse to delete a directory in use.
    platform::SetCurrentDirectory(previousDirectory_);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // The defaults tune address 0 at 4500 RPM with a CP of 9 and an STIME of 2, matching the lines
  // the tests expect on the wire. Tests that need another address or motor values construct the
  // operation themselves.
  CMachineAutoTune* Make(bool recalculate = false, bool currentFilter = false, int torque = 800, int vfactor = 256) {
    return new CMachineAutoTune(o.Bus(), 0, 4500, 9.0, 2.0, torque, 1, 0, 0, recalculate, vfactor, parameters_.get(),
                                currentFilter, {&page, &dialogs, &starter});
  }
  // Start only begins the work; the answers arrive while the harness loop runs. The result is
  // false when the operation has not finished within the limit, so tests assert it before they
  // look at the record.
  bool Run(CMachineAutoTune* op) {
    op->Start();
    return o.RunUntilIdle(60000);
  }
  // Compares whole lines, so a query such as MO is not counted as MO=0.
  int Sent(const std::string& line) const {
    return static_cast<int>(std::count(o.h.line.Received().begin(), o.h.line.Received().end(), line));
  }
  bool Says(const std::string& text) const { return o.h.questions.Saw(text); }
  // The running mean of the four tests' value i, as the operation keeps it.
  static float Averaged(std::size_t i) {
    // This is not the plain mean: each new test is averaged with the result so far, giving weights
    // of 1/8, 1/8, 1/4 and 1/2. For i = 1 the values 8, 10, 12 and 14 give 9, 10.5 and then 12.25,
    // where the plain mean would be 11.
    const auto v = [i](int t) { return static_cast<float>(kSamples[i] + 2 * t); };
    return (((v(0) + v(1)) / 2.0f + v(2)) / 2.0f + v(3)) / 2.0f;
  }
  // The first sample is left out: the loop starts at 1, so the average of DATA2, 12.25, goes to
  // data[2] and that of DATA6 to data[6]. Entries after that stay 0.
  static Data ExpectedData(float torque) {
    Data data{};
    data[0] = 6;
    data[1] = torque;
    for (std::size_t i = 1; i < kSamples.size(); ++i) data[i + 1] = Averaged(i);
    return data;
  }
  // The coefficient lines the filter gives for data.
  static std::vector<std::string> CoefficientLines(const Data& data, float radius, int vfactor) {
    // A separate filter computes the expected words, so the tests check that the operation passes
    // the right inputs and sends the result, not the filter's arithmetic. The list holds PPAR5 to
    // 27 and then VPAR5 to 27, 46 lines in all, with PPAR27 at index 22.
    CFilter filter;
    filter.Calculate(radius, 0, vfactor, data, false);
    std::vector<std::string> lines;
    char text[64];
    for (int i = 5; i <= 27; ++i) {
      // Four decimals, as on the wire, so that the comparison is made on the text the controller
      // receives.
      std::snprintf(text, sizeof text, "PPAR%i=%.4f", i, static_cast<double>(filter.GetPpar(static_cast<std::uint8_t>(i))));
      lines.push_back(text);
    }
    for (int i = 5; i <= 27; ++i) {
      std::snprintf(text, sizeof text, "VPAR%i=%.4f", i, static_cast<double>(filter.GetVpar(static_cast<std::uint8_t>(i))));
      lines.push_back(text);
    }
    return lines;
  }
  // Returns the lines from the first occurrence of first to the next occurrence of last, both
  // included. The result is empty when either is missing or they come in the wrong order, so a
  // comparison with expected lines then fails.
  std::vector<std::string> WireFrom(const std::string& first, const std::string& last) const {
    const auto& wire = o.h.line.Received();
    const auto from = std::find(wire.begin(), wire.end(), first);
    const auto to = std::find(from, wire.end(), last);
    if (to == wire.end()) return {};
    return {from, to + 1};
  }
  // Every line from first on.
  std::vector<std::string> WireAfter(const std::string& first) const {
    const auto& wire = o.h.line.Received();
    return {std::find(wire.begin(), wire.end(), first), wire.end()};
  }

  optest::OperationHarness o;
  TuneRecord record;
  // page and dialogs keep references to record, which must therefore live as long as they do.
  RecordingPage page{record};
  RecordingDialogs dialogs{record};
  RecordingStarter starter;
  // The operation works on this list through a plain pointer, and the same pointer tells the
  // machines which sheet has closed.
  std::unique_ptr<CParameters> parameters_;
  // Points into the harness, which owns the simulated controller.
  sim::SimKdv2x* kdv_ = nullptr;

private:
  std::filesystem::path folder_;
  std::string previousDirectory_;
  AutoTuneValues previousValues_;
};

// The five tests are one TUNE2 and four TUNE3, which is why the prompts advance by 20%. DATA is
// read only after a TUNE3.
TEST_F(AutoTuneOperationTest, ATuneWritesTheMotorDataRunsFiveTestsAndSendsTheFilter) {
  ASSERT_TRUE(Run(Make()));
  const std::vector<std::string> setup{"MO", "CP=9.0000", "PR", "STIME=2.0000", "LOAD=1", "TDIR=1", "CB14=0",
                                       "MAXFREQ", "TUNE2", "TTQ=800", "TUNE3=6", "DATA"};
  EXPECT_EQ(WireFrom("MO", "DATA"), setup);
  EXPECT_EQ(Sent("TUNE3=6"), 4);
  EXPECT_EQ(Sent("DATA"), 4);
  EXPECT_EQ(record.prompts, (std::vector<std::string>{
                                "Press OK to start next tunetest (0% complete)",
                                "Press OK to start next tunetest (20% complete)",
                                "Press OK to start next tunetest (40% complete)",
                                "Press OK to start next tunetest (60% complete)",
                                "Press OK to start next tunetest (80% complete)"}));
  // Old mode 0: no mode change on the way in or out; Continue saves nothing.
  EXPECT_EQ(Sent("MO=0"), 0);
  EXPECT_EQ(Sent("MS0"), 0);
  std::vector<std::string> coefficients = CoefficientLines(ExpectedData(800), 0.95f, 256);
  coefficients.push_back("VFACTOR=256");
  // substr(6) cuts off "PPAR5=", so the slice starts at the expected first coefficient. Comparing
  // the whole slice also proves the order, and that nothing is sent in between.
  EXPECT_EQ(WireFrom("PPAR5=" + coefficients[0].substr(6), "VFACTOR=256"), coefficients);
  ASSERT_EQ(record.kept.size(), 1u);
  EXPECT_EQ(record.kept[0], ExpectedData(800));
  EXPECT_EQ(parameters_->Find("PR")->GetInt(), 4000);
  EXPECT_EQ(VitalValues().vitalPr, 4000u);
  // CP and the sample time are kept in hundredths: 9.0 becomes 900 and 2.0 becomes 200.
  EXPECT_EQ(VitalValues().vitalCp, 900u);
  EXPECT_EQ(VitalValues().vitalTs, 200u);
  EXPECT_EQ(VitalValues().vitalMaxFreq, 2u);
  EXPECT_TRUE(Says("Filter Succesfully tuned\r\nNotice that the Actual Position 'AP' has changed"));
  // The percentage is relative to 1023: 800 / 1023 gives 78.2%.
  EXPECT_EQ(record.status.back(), "Test Torque was: 78.2%");
  EXPECT_EQ(record.enabled, 1);
  EXPECT_TRUE(std::filesystem::exists("tuneresult.txt"));
}

TEST_F(AutoTuneOperationTest, TheStatusShowsTheSendingProgress) {
  ASSERT_TRUE(Run(Make()));
  // The expected figures fit 46 coefficients numbered from 0 to 45: number 22, the last PPAR,
  // gives 2200 / 45 = 48%, and number 23, the first VPAR, gives 51%.
  const auto shown = [&](const std::string& text) {
    return std::count(record.status.begin(), record.status.end(), text);
  };
  EXPECT_EQ(shown("(0%)\r\n"), 1);
  EXPECT_EQ(shown("(48%)\r\n"), 1);
  EXPECT_EQ(shown("(51%)\r\n"), 1);
  EXPECT_EQ(shown("(100%)\r\n"), 1);
  EXPECT_EQ(shown("Sending Filter Data to KDV20.\r\n"), 46);
}

struct ModeCase {
  const char* name;
  int oldMode;
  int saveAnswer;
  // The last four fields count lines on the wire: MO=0 before CP is sent, then MS0, RESET and the
  // old mode's MO line after VFACTOR.
  int modeOffAtStart;
  int saves;
  int resets;
  int modeBackAtEnd;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds only the parameter; TestWithParam would bring in a second testing::Test
// base beside the fixture's own.
class AutoTuneModeTest : public AutoTuneOperationTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(AutoTuneModeTest, TheOldModeAndTheSaveChoice) {
  const ModeCase& c = GetParam();
  kdv_->Store().Set("MO", std::nullopt, std::to_string(c.oldMode));
  record.saveAnswer = c.saveAnswer;
  ASSERT_TRUE(Run(Make()));
  EXPECT_EQ(record.saveAsked, 1);
  // The wire is cut into a start and an end part because MO=0 could belong to either: it switches
  // the mode off at first, and would also be the line restoring an old mode of 0.
  const std::vector<std::string> start = WireFrom("MO", "CP=9.0000");
  EXPECT_EQ(std::count(start.begin(), start.end(), "MO=0"), c.modeOffAtStart);
  const std::vector<std::string> end = WireAfter("VFACTOR=256");
  EXPECT_EQ(std::count(end.begin(), end.end(), "MS0"), c.saves);
  EXPECT_EQ(std::count(end.begin(), end.end(), "RESET"), c.resets);
  EXPECT_EQ(std::count(end.begin(), end.end(), "MO=" + std::to_string(c.oldMode)), c.modeBackAtEnd);
  EXPECT_TRUE(Says("Filter Succesfully tuned"));
}

// After a reset the old mode is not sent again, so that case expects no MO line at the end. An
// answer of -1, from a dialog that failed, must behave like Continue: no save, no reset, and mode
// 2 restored.
INSTANTIATE_TEST_SUITE_P(
    Cases, AutoTuneModeTest,
    ::testing::Values(ModeCase{"mode0_continue", 0, IAutoTuneDialogs::kCancel, 0, 0, 0, 0},
                      ModeCase{"mode3_continue", 3, IAutoTuneDialogs::kCancel, 1, 0, 0, 1},
                      ModeCase{"mode3_save", 3, IAutoTuneDialogs::kSave, 1, 1, 0, 1},
                      ModeCase{"mode3_save_and_reset", 3, IAutoTuneDialogs::kSaveAndReset, 1, 1, 1, 0},
                      ModeCase{"dialog_failed_is_continue", 2, -1, 1, 0, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// A single kAlways answers the remaining prompts too, yet all four TUNE3 tests still run. Without
// the hook they share the samples set in SetUp.
TEST_F(AutoTuneOperationTest, AlwaysAtTheFirstPromptAsksNoMore) {
  record.promptAnswers = {IAutoTuneDialogs::kAlways};
  record.onPrompt = nullptr;
  ASSERT_TRUE(Run(Make()));
  EXPECT_EQ(record.prompts.size(), 1u);
  EXPECT_EQ(Sent("TUNE3=6"), 4);
  EXPECT_EQ(record.kept.size(), 1u);
}

TEST_F(AutoTuneOperationTest, ACancelledPromptEndsWithNothingMoreSent) {
  // The third prompt comes after TUNE2 and the first TUNE3, so exactly one TUNE3=6 has been sent
  // when the tune is cancelled.
  record.promptAnswers = {IAutoTuneDialogs::kOk, IAutoTuneDialogs::kOk, IAutoTuneDialogs::kCancel};
  ASSERT_TRUE(Run(Make()));
  EXPECT_TRUE(Says("Cancelled..."));
  EXPECT_EQ(Sent("TUNE3=6"), 1);
  EXPECT_EQ(Sent("VFACTOR=256"), 0);
  EXPECT_EQ(record.saveAsked, 0);
  // A cancelled tune must still give the controls back to the user.
  EXPECT_EQ(record.enabled, 1);
}

TEST_F(AutoTuneOperationTest, ANegativeTune3HalvesTheTorqueAndAddsATest) {
  kdv_->Reply("TUNE3=", {"TUNE3=-1"});
  // Replaces the fixture's hook, since the repeated test would shift its numbering. Prompt 3 comes
  // just before the repetition, which then succeeds at the halved torque.
  record.onPrompt = [this](int prompt) {
    kdv_->Reply("DATA", DataAnswer(0));
    if (prompt == 3) kdv_->Reply("TUNE3=", {"TUNE3=0"});
  };
  ASSERT_TRUE(Run(Make(false, false, 1023)));
  // Halving is integer division: 1023 becomes 511. No DATA is read for the test that failed.
  EXPECT_EQ(WireFrom("TTQ=1023", "DATA"), (std::vector<std::string>{"TTQ=1023", "TUNE3=6", "TTQ=511", "TUNE3=6", "DATA"}));
  ASSERT_EQ(record.prompts.size(), 6u);
  // The repetition raises the total from five tests to six, so two finished tests are now 33%
  // where they would have been 40%.
  EXPECT_EQ(record.prompts[2], "Press OK to start next tunetest (33% complete)");
  EXPECT_EQ(record.status.back(), "Test Torque was: 50.0%");
  ASSERT_EQ(record.kept.size(), 1u);
  // The data must carry the torque the samples were measured at, not the one first asked for.
  EXPECT_EQ(record.kept[0][1], 511.0f);
}

TEST_F(AutoTuneOperationTest, ATorqueHalvedToZeroGivesUp) {
  kdv_->Reply("TUNE3=", {"TUNE3=-1"});
  // 1 halves to 0 in integer division, so no torque is left to try again with.
  ASSERT_TRUE(Run(Make(false, false, 1)));
  EXPECT_TRUE(Says("Unable to complete auto tuning...\r\n(TTQ/Tune3 problem)"));
  EXPECT_EQ(Sent("DATA"), 0);
  EXPECT_EQ(record.enabled, 1);
}

TEST_F(AutoTuneOperationTest, TheCurrentFilterRunsFirstAsAChild) {
  // The controller's MAXFREQ answer becomes the bandwidth index, and element 2 of CB becomes the
  // PWM argument, both checked below.
  kdv_->Store().Set("MAXFREQ", std::nullopt, "3");
  parameters_->Find("CB")->SetIntAt(2, 1);
  CMachineAutoTune* op = Make(false, true);
  op->Start();
  ASSERT_TRUE(o.RunUntil([&] { return starter.parent != nullptr; }));
  EXPECT_EQ(starter.bandwidthIndex, 3);
  EXPECT_EQ(starter.pwm5kHz, 1);
  // The tune has to wait for the current filter: TUNE2 may not go out until the child has
  // reported.
  EXPECT_EQ(Sent("TUNE2"), 0);
  // Plays the part of a child that finished well; Abort is its counterpart for a failed one.
  starter.parent->OnAnswer("", "");
  ASSERT_TRUE(o.RunUntilIdle(60000));
  ASSERT_EQ(record.prompts.size(), 6u);
  // The child counts as a sixth test, and the percentages are cut off rather than rounded: 1/6 is
  // 16 and 4/6 is 66.
  const std::vector<std::string> percents{"0", "16", "33", "50", "66", "83"};
  for (std::size_t i = 0; i < percents.size(); ++i)
    EXPECT_EQ(record.prompts[i], "Press OK to start next tunetest (" + percents[i] + "% complete)");
  EXPECT_EQ(Sent("TUNE3=6"), 4);
  EXPECT_EQ(record.kept.size(), 1u);
}

struct MaxFreqCase {
  const char* name;
  const char* answer;
  int index;  // handed to the current filter and kept, -1 when the answer is refused
};

void PrintTo(const MaxFreqCase& c, std::ostream* os) { *os << c.name; }

class AutoTuneMaxFreqTest : public AutoTuneOperationTest, public ::testing::WithParamInterface<MaxFreqCase> {};

// MAXFREQ picks the current filter's bandwidth and is kept for the next
// start: one that indexes none of the five, or that 32 bits would wrap, is
// an error reply that ends the tune before the current filter.
TEST_P(AutoTuneMaxFreqTest, ChoosesTheBandwidthOrIsAnErrorReply) {
  const MaxFreqCase& c = GetParam();
  kdv_->Reply("MAXFREQ", {c.answer});
  // None of the answers tested is 1, even after wrapping, so finding 1 afterwards proves that a
  // refused answer was not stored.
  VitalValues().vitalMaxFreq = 1;
  CMachineAutoTune* op = Make(false, true);
  op->Start();
  // Waits for either outcome, a started child or re-enabled controls, because a started child
  // would keep the tune from becoming idle.
  ASSERT_TRUE(o.RunUntil([&] { return starter.parent != nullptr || record.enabled > 0; }));
  if (c.index < 0) {
    if (starter.parent) {
      // Ended as a failed child would end it, so that nothing outlives the page.
      std::exchange(starter.parent, nullptr)->Abort();
      ASSERT_TRUE(o.RunUntilIdle());
      FAIL() << "the current filter was started at bandwidth " << starter.bandwidthIndex;
    }
    ASSERT_TRUE(o.RunUntilIdle());
    EXPECT_TRUE(record.prompts.empty());
    EXPECT_EQ(Sent("TUNE2"), 0);
    EXPECT_TRUE(Says(std::string("'MAXFREQ' resulted in the following:\r\nError: '") + c.answer + "'\r\n"));
    EXPECT_EQ(VitalValues().vitalMaxFreq, 1u);
    EXPECT_EQ(record.enabled, 1);
    return;
  }
  ASSERT_NE(starter.parent, nullptr);
  EXPECT_EQ(starter.bandwidthIndex, c.index);
  starter.parent->OnAnswer("", "");
  ASSERT_TRUE(o.RunUntilIdle(60000));
  EXPECT_TRUE(Says("Filter Succesfully tuned"));
  EXPECT_EQ(VitalValues().vitalMaxFreq, static_cast<std::uint32_t>(c.index));
}

// 4294967298 is 2^32 + 2, so a 32-bit conversion would turn it into the valid index 2. The indexes
// 0 and 4 are the two ends of the five bandwidths, and 5 and -1 lie just outside them.
INSTANTIATE_TEST_SUITE_P(
    Cases, AutoTuneMaxFreqTest,
    ::testing::Values(MaxFreqCase{"that_32_bits_wrap_to_2", "MAXFREQ=4294967298", -1},
                      MaxFreqCase{"past_the_list", "MAXFREQ=5", -1},
                      MaxFreqCase{"negative", "MAXFREQ=-1", -1},
                      MaxFreqCase{"without_a_number", "MAXFREQ=", -1},
                      MaxFreqCase{"highest", "MAXFREQ=4", 4},
                      MaxFreqCase{"lowest", "MAXFREQ=0", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AutoTuneOperationTest, AFailedCurrentFilterEndsTheTuneSilently) {
  CMachineAutoTune* op = Make(false, true);
  op->Start();
  ASSERT_TRUE(o.RunUntil([&] { return starter.parent != nullptr; }));
  // Forgets the messages so far, so that one caused by the failed child would be noticed.
  o.h.questions.Clear();
  starter.parent->Abort();
  ASSERT_TRUE(o.RunUntilIdle());
  EXPECT_TRUE(o.h.questions.Texts().empty());
  EXPECT_EQ(Sent("TUNE2"), 0);
  EXPECT_EQ(record.enabled, 1);
}

TEST_F(AutoTuneOperationTest, ARecalculationSendsOnlyTheFilter) {
  kdv_->Store().Set("MO", std::nullopt, "3");
  // Values left by an earlier tune. A recalculation does not ask the controller for PR or MAXFREQ,
  // so it depends on the 8192 and the 4 kept here.
  VitalValues() = AutoTuneValues{8192, 900, 200, 4};
  record.stored = ExpectedData(512);
  // A VFACTOR of 0 asks the operation to derive it.
  ASSERT_TRUE(Run(Make(true, false, 512, 0)));
  for (const char* line : {"CP=9.0000", "PR", "STIME=2.0000", "LOAD=1", "TDIR=1", "CB14=0", "MAXFREQ", "TUNE2"})
    EXPECT_EQ(Sent(line), 0) << line;
  // Two lines mean that MO=0 directly follows the query, with no motor data between them.
  EXPECT_EQ(WireFrom("MO", "MO=0").size(), 2u);
  // VFACTOR from the kept PR: 4500 RPM, 8192 pulses, 2 ms.
  EXPECT_EQ(Sent("VFACTOR=128"), 1);
  // Index 22 is PPAR27, and substr(7) cuts off its name. The coefficient has to come from the
  // derived VFACTOR of 128, not from the 0 that was passed in.
  EXPECT_EQ(Sent("PPAR27=" + CoefficientLines(ExpectedData(512), 0.95f, 128)[22].substr(7)), 1);
  EXPECT_EQ(WireFrom("VFACTOR=128", "MO=3").size(), 2u);
  EXPECT_EQ(record.saveAsked, 1);
  EXPECT_FALSE(Says("Filter Succesfully tuned"));
  EXPECT_EQ(VitalValues().vitalMaxFreq, 4u);
}

TEST_F(AutoTuneOperationTest, MotorValuesBeyondTheIntegerRangeAreHeldAtItsEdge) {
  record.stored = ExpectedData(512);
  // 1e12 does not fit an int and has to be held at INT_MAX, while the negative sample time has to
  // become 0 instead of wrapping to a large unsigned number.
  auto* op = new CMachineAutoTune(o.Bus(), 0, 4500, 1e12, -3.0, 512, 1, 0, 0, true, 256, parameters_.get(), false,
                                  {&page, &dialogs, &starter});
  ASSERT_TRUE(Run(op));
  EXPECT_EQ(VitalValues().vitalCp, static_cast<std::uint32_t>(INT_MAX));
  EXPECT_EQ(VitalValues().vitalTs, 0u);
}

TEST_F(AutoTuneOperationTest, UnsolvableSamplesSendNothing) {
  // With all samples 0 the equations have no unique solution. The expected value count is still
  // set to 6, as in a normal array.
  record.stored = Data{};
  record.stored[0] = 6;
  ASSERT_TRUE(Run(Make(true)));
  EXPECT_TRUE(Says("An error occured: The equation system could not be solved!"));
  EXPECT_EQ(Sent("VFACTOR=256"), 0);
  EXPECT_EQ(record.saveAsked, 0);
}

TEST_F(AutoTuneOperationTest, ASilentControllerEndsTheTuneWithATimeout) {
  // Silence starts at the first prompt, so the setup has been answered and TUNE2 is the first
  // command left without a reply.
  record.onPrompt = [this](int) { kdv_->SetSilent(true); };
  ASSERT_TRUE(Run(Make()));
  EXPECT_TRUE(Says("Timeout while tuning..."));
  EXPECT_EQ(record.enabled, 1);
}

TEST_F(AutoTuneOperationTest, AnErrorReplyIsShownInsteadOfTheTimeout) {
  // The error meets the next command after the prompt, TUNE2. The tune must report that reply and
  // stop before it sets a torque.
  record.onPrompt = [this](int) { kdv_->ErrorOnce(13, "Value out of range"); };
  ASSERT_TRUE(Run(Make()));
  EXPECT_TRUE(Says("'TUNE2' resulted in the following:\r\nError: 'E13:Value out of range'\r\n"));
  EXPECT_FALSE(Says("Timeout while tuning..."));
  EXPECT_EQ(Sent("TTQ=800"), 0);
}

TEST_F(AutoTuneOperationTest, ARefusedCommandEndsTheTuneInsteadOfWaiting) {
  linktest::RecordingRequester other;
  // Another requester takes the address while the prompt is open, so TUNE2 is refused and no
  // answer to it can arrive. The tune has to end on the refusal itself.
  record.onPrompt = [&](int) { o.Bus()->Lock(0, &other); };
  ASSERT_TRUE(Run(Make()));
  EXPECT_TRUE(Says("Timeout while tuning..."));
  EXPECT_EQ(Sent("TUNE2"), 0);
  EXPECT_EQ(record.enabled, 1);
  // The bus was given the address of a local object, so the lock is released before that object
  // goes out of scope.
  o.Bus()->Unlock(0, &other);
}

struct IncompleteDataCase {
  const char* name;
  std::vector<std::string> answer;
};

void PrintTo(const IncompleteDataCase& c, std::ostream* os) { *os << c.name; }

class AutoTuneIncompleteDataTest : public AutoTuneOperationTest,
                                   public ::testing::WithParamInterface<IncompleteDataCase> {};

// Six lines are not six values: a value whose index never came is never
// calculated with as a measured 0.
TEST_P(AutoTuneIncompleteDataTest, EndsTheTuneInsteadOfCalculating) {
  kdv_->Reply("DATA", GetParam().answer);
  // The fixture's hook would replace the incomplete answer with a full one at prompt 2.
  record.onPrompt = nullptr;
  ASSERT_TRUE(Run(Make()));
  EXPECT_TRUE(Says("Timeout while tuning..."));
  // The tune stops at the first incomplete answer instead of going on to the next test.
  EXPECT_EQ(Sent("DATA"), 1);
  EXPECT_EQ(record.kept.size(), 0u);
  EXPECT_EQ(Sent("VFACTOR=256"), 0);
}

// Apart from the short answer, these have six lines, so counting lines would accept them: one has
// no indexes, one lacks DATA5 and one lacks DATA6.
INSTANTIATE_TEST_SUITE_P(
    Cases, AutoTuneIncompleteDataTest,
    ::testing::Values(IncompleteDataCase{"short", {"DATA1=1", "DATA2=8"}},
                      IncompleteDataCase{"no_index", std::vector<std::string>(6, "DATA=0")},
                      IncompleteDataCase{"one_index_twice",
                                         {"DATA1=1", "DATA2=8", "DATA3=28", "DATA4=49", "DATA4=70", "DATA6=88"}},
                      IncompleteDataCase{"an_index_past_the_six",
                                         {"DATA1=1", "DATA2=8", "DATA3=28", "DATA4=49", "DATA5=70", "DATA7=88"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AutoTuneOperationTest, NoControllerEndsSilentlyAfterTheDetection) {
  // Constructed directly because Make uses address 0, where the simulated controller answers.
  auto* op = new CMachineAutoTune(o.Bus(), 7, 4500, 9.0, 2.0, 800, 1, 0, 0, false, 256, parameters_.get(), false,
                                  {&page, &dialogs, &starter});
  ASSERT_TRUE(Run(op));
  // The detection's message must be the only one; the tune adds none of its own.
  EXPECT_EQ(o.h.questions.Texts(), (std::vector<std::string>{"No controller detected at address 7"}));
  EXPECT_EQ(record.enabled, 1);
}

TEST_F(AutoTuneOperationTest, TheSheetClosingEndsTheTuneWithoutTouchingThePage) {
  // The sheet closes between answers, while TUNE3 runs.
  bool closing = false;
  // Prompt 2 comes before the first TUNE3. The hook only raises a flag, so that the sheet closes
  // from the loop and not inside the dialog call.
  record.onPrompt = [&](int prompt) { closing = prompt == 2; };
  o.afterTick = [&] {
    if (!closing) return;
    closing = false;
    // Set before the notification, so that a page call made while handling it is caught too.
    record.pageGone = true;
    o.machines.NotifyParametersDeleted(parameters_.get());
  };
  ASSERT_TRUE(Run(Make()));
  EXPECT_EQ(record.prompts.size(), 2u);
  EXPECT_EQ(Sent("VFACTOR=256"), 0);
}

TEST_F(AutoTuneOperationTest, TheSheetClosingDuringTheCurrentFilterEndsWhenTheChildReports) {
  CMachineAutoTune* op = Make(false, true);
  op->Start();
  ASSERT_TRUE(o.RunUntil([&] { return starter.parent != nullptr; }));
  record.pageGone = true;
  o.machines.NotifyParametersDeleted(parameters_.get());
  o.h.RunFor(10);
  // The child still holds a pointer to the tune, so the tune may not disappear yet; it ends only
  // when OnAnswer arrives, and then without sending TUNE2.
  EXPECT_EQ(o.machines.LiveCount(), 2u);
  starter.parent->OnAnswer("", "");
  ASSERT_TRUE(o.RunUntilIdle());
  EXPECT_EQ(Sent("TUNE2"), 0);
}

struct VfactorCase {
  int velocity;
  int pr;
  double sampleTime;
  int expected;
};

// The result is the largest power of two not above v, held between 1 and 256: v = 3 gives 2, 39
// gives 32 and 312 gives 256. A zero in any input, or a negative velocity, gives 1 instead of a
// division by zero or a negative factor.
TEST(AutoTuneVfactorTest, APowerOfTwoFromVelocityPulsesAndSampleTime) {
  const std::vector<VfactorCase> cases{
      {6000, 1048576, 2.0, 1},  // v = 1
      {2500, 1048576, 2.0, 2},  // v = 3
      {2000, 1048576, 2.0, 4},  // v = 4
      {3000, 65536, 2.0, 32},   // v = 39
      {3000, 32768, 0.5, 256},  // v = 312
      {1, 1, 0.001, 256},       // beyond the int range before it is held
      {0, 4000, 2.0, 1},        // the zero divisors
      {4500, 0, 2.0, 1},
      {4500, 4000, 0.0, 1},
      {-4500, 4000, 2.0, 1},
  };
  for (const VfactorCase& c : cases)
    EXPECT_EQ(CMachineAutoTune::CalcVfactor(c.velocity, c.pr, c.sampleTime), c.expected)
        << c.velocity << " " << c.pr << " " << c.sampleTime;
}

// Speed 0 gives the 0.95 that the tunes above calculate with. 9 and 200 give the same radius, so a
// speed too large for the table is held at 0.5 instead of reading past its end.
TEST(AutoTunePoleRadiusTest, FilterSpeedsOutsideTheRadiosStayInTheTable) {
  EXPECT_EQ(CMachineAutoTune::PoleRadius(0), 0.95f);
  EXPECT_EQ(CMachineAutoTune::PoleRadius(4), 0.861f);
  EXPECT_EQ(CMachineAutoTune::PoleRadius(9), 0.5f);
  EXPECT_EQ(CMachineAutoTune::PoleRadius(200), 0.5f);
}

}  // namespace
