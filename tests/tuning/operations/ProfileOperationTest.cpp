/*
 * Drives the profile capture operation against a simulated controller and recording windows, from
 * opening through capture to closing. Controller scripts the replies, Open starts the operation,
 * and StartCapture opens it, waits for position polling and requests a capture; the tests then
 * step the simulation until a condition on the shared WindowRecord holds. Failures, user answers
 * and odd sample counts are table driven. Replies that opening also reads must be changed after
 * the window is open, or the operation goes offline before any capture. Tests end with Close or an
 * Abort, or with an operation that ended by itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/machines/OperationTestKit.h"
#include "tests/tuning/operations/ProfileWindowsKit.h"
#include "tuning/operations/CMachineProfile.h"

namespace {

using platform::Answer;
using namespace profiletest;

// Sample lines of an "ARM" answer: graph 1, graph 2 and the third value
// of sample i are 10 i, -i and 100 + i.
std::vector<std::string> ArmAnswer(int samples, const std::string& status = "ARM=0") {
  std::vector<std::string> lines;
  // Three lines for each sample and one status line at the end: ten samples give 31 lines, with
  // the status at index 30.
  for (int i = 0; i < samples; ++i) {
    lines.push_back(std::to_string(10 * i));
    lines.push_back(std::to_string(-i));
    lines.push_back(std::to_string(100 + i));
  }
  lines.push_back(status);
  return lines;
}

// An "ARM" answer of ten samples with value line `index` replaced by text.
std::vector<std::string> ArmAnswerWith(std::size_t index, const std::string& text) {
  std::vector<std::string> lines = ArmAnswer(10);
  // Sample i starts at index 3 i, so index 4 is graph 2 of sample 1 and index 8 the third value of
  // sample 2. at() throws on an index past the answer.
  lines.at(index) = text;
  return lines;
}

class ProfileOperationTest : public ::testing::Test {
protected:
  sim::SimKdv2x& Controller() {
    // Must run before Open, which looks for a controller at once. A later Reply for the same
    // command takes the place of the one given here, which is how the tests bend single answers.
    sim::SimKdv2x& kdv = o.Kdv(address_);
    kdv.Store().Set("AC", std::nullopt, "5000");
    kdv.Store().Set("VM", std::nullopt, "300");
    kdv.Reply("LOAD", {"LOAD=3"});
    // The query "LOAD" and the setting "LOAD=" are scripted apart, since opening reads the load
    // and the capture writes it.
    kdv.Reply("LOAD=", {"OK"});
    kdv.Reply("AP", {"AP=1234"});
    kdv.Reply("SCAN=", {"OK"});
    kdv.Reply("ARM", ArmAnswer(kSamples));
    return kdv;
  }
  CMachineProfile* Open() {
    auto* op = new CMachineProfile(o.Bus(), address_, windows);
    op->Start();
    return op;
  }
  bool Ended() { return o.RunUntil([&] { return record.ended; }); }
  bool Polling() {
    const std::size_t seen = record.positions.size();
    // Asks for two new positions, not one: the first may still belong to a query sent before the
    // call, the second shows that polling goes on.
    return o.RunUntil([&] { return record.positions.size() > seen + 1; });
  }
  // Opens online and asks for a capture of kSamples samples, velocity and position error.
  // change runs once the window is open, so it reaches the capture only.
  CMachineProfile* StartCapture(int samples = kSamples, double sampleTime = 2.0,
                                const std::function<void()>& change = {}) {
    // The request is made only after polling has begun, so the operation is online and idle when
    // the parameters arrive.
    CMachineProfile* op = Open();
    EXPECT_TRUE(Polling());
    if (change) change();
    // Drops the opening's traffic, so that Sent and CaptureLines count from the capture request
    // on.
    o.h.line.ClearReceived();
    // The arguments reappear on the wire as SCANDIST=1000, SCANREL=1, SCANSN, ST, VM=100, AC=2000,
    // LOAD=1.0000 and SCAN=12. The caller has to step the simulation afterwards to see any result.
    op->SetScanParameters(1000, true, samples, sampleTime, 100, 2000, 1.0, 12);
    return op;
  }
  bool Delivered() { return o.RunUntil([&] { return !record.blocks.empty(); }); }
  // The capture has begun and ended, and the position is polled again.
  bool BackIdle() {
    return o.RunUntil([&] {
      // The capture count is needed because the other conditions already hold before the capture
      // starts, and the wait would end at once. A scanBusy of 0 shows that the busy marks were
      // taken back as often as they were set.
      return record.captures > 0 && record.commandsEnabled && !record.progressShown && record.scanBusy == 0;
    }) && Polling();
  }
  int Sent(const std::string& line) {
    return static_cast<int>(std::count(o.Wire().begin(), o.Wire().end(), line));
  }
  // The lines of the capture, from the program-state query to "ARM".
  std::vector<std::string> CaptureLines() {
    const auto& wire = o.Wire();
    // Position polls sent before the capture are cut off here. If no PROGSTAT went out, first is
    // the end and the result is empty; without an ARM the lines run to the end.
    const auto first = std::find(wire.begin(), wire.end(), "PROGSTAT");
    const auto last = std::find(first, wire.end(), "ARM");
    return {first, last == wire.end() ? last : last + 1};
  }
  void Close(CMachineProfile* op) {
    // Abort asks for the end, which may take some ticks, so the operation counts as gone only once
    // the record says so. The callers do not use op after this.
    op->Abort();
    EXPECT_TRUE(Ended());
  }

  static constexpr int kSamples = 10;
  // Read by Controller and Open, so a derived fixture has to set it before either is called.
  std::uint8_t address_ = 0;
  // Declared ahead of windows, which refers to it, and of the harness. Destruction runs the other
  // way, so both are still there while the harness is taken down.
  WindowRecord record;
  RecordingWindows windows{record};
  optest::OperationHarness o;
};

TEST_F(ProfileOperationTest, NoControllerOpensTheWindowOfflineUntilItCloses) {
  CMachineProfile* op = Open();
  // Nothing has been stepped yet: the offline window is up by the time Start returns, with the
  // default settings in its boxes.
  EXPECT_EQ(record.events, (std::vector<std::string>{"offline", "settings 2 2000 100 1", "show"}));
  EXPECT_EQ(record.operation, op);
  o.h.RunFor(500);
  EXPECT_EQ(op->GetState(), 4);
  EXPECT_FALSE(record.ended);
  op->Abort();
  ASSERT_TRUE(Ended());
  EXPECT_FALSE(record.scanAlive);
  EXPECT_FALSE(record.progressAlive);
}

TEST_F(ProfileOperationTest, AnotherFamilyIsRefusedAndTheOperationEnds) {
  o.Tqx(0, "TQN31");
  Open();
  // The operation has already ended when Open returns, so its pointer is dropped and no Close
  // follows.
  EXPECT_TRUE(o.h.questions.Saw("TQN31 is not supported in this version of Velantro 32"));
  EXPECT_TRUE(record.ended);
  EXPECT_EQ(record.Count("show"), 0);
}

TEST_F(ProfileOperationTest, OpensOnlineWithTheControllersMoveSettingsAndPollsThePosition) {
  Controller();
  CMachineProfile* op = Open();
  ASSERT_TRUE(Polling());
  // The scripted AC=5000, VM=300 and LOAD=3 stand where the offline window shows 2000, 100 and 1.
  EXPECT_EQ(record.events, (std::vector<std::string>{"online", "settings 2 5000 300 3", "show"}));
  EXPECT_EQ(record.positions.back(), 1234);
  EXPECT_EQ(op->GetState(), CMachineProfile::kIdle);
  Close(op);
}

// Sample lines left over from a capture that stalled come ahead of the
// position: they are not the position.
TEST_F(ProfileOperationTest, LeftOverSampleLinesAreNotShownAsThePosition) {
  sim::SimKdv2x& kdv = Controller();
  CMachineProfile* op = Open();
  ASSERT_TRUE(Polling());
  // Only the last line carries the "AP=" name. Its odd value cannot be mistaken for the usual 1234
  // or for one of the bare sample numbers.
  kdv.Reply("AP", {"-1", "5", "XA3=0", "AP=-99997999"});
  const std::size_t before = record.positions.size();
  ASSERT_TRUE(Polling());
  // The first round may still include an answer with the old reply, which is why 1234 is accepted
  // below while the last position must be the new one.
  ASSERT_TRUE(Polling());
  const std::vector<int> shown(record.positions.begin() + static_cast<std::ptrdiff_t>(before), record.positions.end());
  for (const int position : shown) EXPECT_TRUE(position == 1234 || position == -99997999) << position;
  EXPECT_EQ(record.positions.back(), -99997999);
  Close(op);
}

TEST_F(ProfileOperationTest, ACaptureSendsTheScanSequenceAndDeliversTheSamples) {
  sim::SimKdv2x& kdv = Controller();
  // These four differ from what the controller holds by itself, so the block below can match only
  // if the capture really read them.
  kdv.Store().Set("POL", std::nullopt, "12");
  kdv.Store().Set("PR", std::nullopt, "2000");
  kdv.Store().Set("STIME", std::nullopt, "0.5");
  kdv.Store().Set("CB", 2, "1");
  record.sampleTimeBox = 0.5f;
  CMachineProfile* op = StartCapture();
  ASSERT_TRUE(Delivered());
  // The queries come first, so a bad answer stops the capture before any setting is changed. SP
  // sends back the position just read with AP, 1234.
  const std::vector<std::string> expected{"PROGSTAT", "MO", "PR", "CB2", "STIME", "POL", "VFACTOR", "FEM",
                                          "SCANDIST=1000", "SCANREL=1", "SCANSN=10", "ST=2.0000", "VM=100",
                                          "AC=2000", "LOAD=1.0000", "AP", "SP=1234", "SCAN=12", "ARM"};
  EXPECT_EQ(CaptureLines(), expected);
  // 19 lines go out; leaving out PROGSTAT at the start and ARM at the end gives the 17 steps
  // counted.
  EXPECT_EQ(record.steps, 17);
  EXPECT_EQ(record.receiving.back(), 100);

  const ProfileBlock& b = record.blocks.back();
  EXPECT_EQ(b.m_nSampleCount, kSamples);
  EXPECT_EQ(b.m_nChannelMask, 12);
  EXPECT_EQ(b.m_nRateConstant, 19531);
  EXPECT_EQ(b.m_nPol, 12);
  EXPECT_EQ(b.m_nPr, 2000);
  EXPECT_EQ(b.m_nVfactor, 256);
  EXPECT_EQ(b.m_nCb2Flag, 1);
  EXPECT_FLOAT_EQ(b.m_fSampleTime, 0.5f);
  for (int i = 0; i < kSamples; ++i) {
    EXPECT_EQ(b.m_anGraph1[i], 10 * i);
    EXPECT_EQ(b.m_anGraph2[i], -i);
    EXPECT_EQ(b.m_anExtra[i], 100 + i);
    // Times count from zero in steps of the sample time: sample 3 lies at 0.5 * 3 = 1.5.
    EXPECT_FLOAT_EQ(b.m_afTime[i], 0.5f * i);
  }
  ASSERT_TRUE(BackIdle());
  EXPECT_EQ(record.progressBusy, 0);
  EXPECT_TRUE(o.h.questions.Texts().empty());
  Close(op);
}

// The controller's own command list, not a scripted answer, takes the move's load.
TEST_F(ProfileOperationTest, TheSimulatedControllerTakesTheLoadAsTheCaptureSendsIt) {
  // Controller is avoided on purpose, as it scripts "LOAD=" with a ready OK. Here the command must
  // be one the simulation accepts, and the value ends up in its store.
  sim::SimKdv2x& kdv = o.Kdv(0);
  kdv.Reply("AP", {"AP=1234"});
  kdv.Reply("SCAN=", {"OK"});
  kdv.Reply("ARM", ArmAnswer(kSamples));
  CMachineProfile* op = Open();
  ASSERT_TRUE(Polling());
  op->SetScanParameters(1000, true, kSamples, 2.0, 100, 2000, 2.5, 12);
  ASSERT_TRUE(Delivered()) << (o.h.questions.Texts().empty() ? "" : o.h.questions.Texts()[0]);
  EXPECT_EQ(Sent("LOAD=2.5000"), 1);
  EXPECT_EQ(kdv.Store().Value("LOAD"), "2.5000");
  EXPECT_TRUE(o.h.questions.Texts().empty());
  Close(op);
}

// What the user answers on the way decides whether the capture runs.
struct QuestionCase {
  const char* name;
  void (*setup)(sim::SimKdv2x&);
  const char* question;  // nullptr: none expected
  Answer answer;
  // Stands for the number given in the following-error window; 0 means it was cancelled.
  int followingErrorAnswer;
  bool delivered;
  const char* sentOnce;     // a line that must have gone out once
  const char* neverSent;    // a line that must not have gone out
  std::vector<int> limits;  // following-error limits offered
  bool canceledMessage;
};

void PrintTo(const QuestionCase& c, std::ostream* os) { *os << c.name; }

void Running(sim::SimKdv2x& k) { k.SetRunning(true); }
void VelocityMode(sim::SimKdv2x& k) { k.Store().Set("MO", std::nullopt, "1"); }
void NoLimit(sim::SimKdv2x& k) { k.Store().Set("FEM", std::nullopt, "0"); }
void NoLimitNoFactor(sim::SimKdv2x& k) {
  NoLimit(k);
  k.Store().Set("VFACTOR", std::nullopt, "0");
}
void AsShipped(sim::SimKdv2x&) {}

constexpr const char* kStop = "OK to stop running program?";
constexpr const char* kMode = "Scan profile can only be obtained in that mode";

// A controller with FEM = 0 makes the capture ask for a limit. The highest one offered fits
// 8388352 / VFACTOR: with the usual 256 that is 32767, and with a VFACTOR of 0, which cannot
// divide, it stays 8388352. Declining a question brings the "Profile canceled" message, whereas
// cancelling the limit window ends the capture without it.
const QuestionCase kQuestionCases[] = {
    {"RunningProgramLeftRunning", Running, kStop, Answer::No, 0, false, nullptr, "H", {}, true},
    {"RunningProgramHalted", Running, kStop, Answer::Yes, 0, true, "H", nullptr, {}, false},
    {"OtherModeKept", VelocityMode, kMode, Answer::No, 0, false, nullptr, "MO=2", {}, true},
    {"PositionModeSet", VelocityMode, kMode, Answer::Yes, 0, true, "MO=2", nullptr, {}, false},
    {"FollowingErrorLimitGiven", NoLimit, nullptr, Answer::Ok, 500, true, "FEM=500", nullptr, {32767}, false},
    {"FollowingErrorLimitCancelled", NoLimit, nullptr, Answer::Ok, 0, false, nullptr, "SCANDIST=1000", {32767}, false},
    {"NoVfactorOffersTheWholeRange", NoLimitNoFactor, nullptr, Answer::Ok, 0, false, nullptr, "SCANDIST=1000",
     {8388352}, false},
    {"LimitAlreadySetAsksNothing", AsShipped, nullptr, Answer::Ok, 0, true, nullptr, "FEM=0", {}, false},
};

class ProfileQuestionTest : public ProfileOperationTest, public ::testing::WithParamInterface<QuestionCase> {};

TEST_P(ProfileQuestionTest, DecidesWhetherTheCaptureRuns) {
  const QuestionCase& c = GetParam();
  c.setup(Controller());
  record.followingErrorAnswer = c.followingErrorAnswer;
  if (c.question) o.h.questions.Expect(c.question, c.answer);
  CMachineProfile* op = StartCapture();
  // Holds for captures that were declined as well: they too must begin, end, and leave the window
  // polling.
  ASSERT_TRUE(BackIdle());
  EXPECT_EQ(!record.blocks.empty(), c.delivered);
  if (c.delivered) {
    // The answer to a mode change is not taken for PR.
    EXPECT_EQ(record.blocks.back().m_nPr, 4000);
    EXPECT_EQ(record.blocks.back().m_nCb2Flag, 0);
  }
  if (c.sentOnce) {
    EXPECT_EQ(Sent(c.sentOnce), 1);
  }
  if (c.neverSent) {
    EXPECT_EQ(Sent(c.neverSent), 0);
  }
  // Compares the whole list, so a case with no limits also proves that the window was not opened.
  EXPECT_EQ(record.followingErrorLimits, c.limits);
  EXPECT_EQ(o.h.questions.Saw("Profile canceled"), c.canceledMessage);
  Close(op);
}

INSTANTIATE_TEST_SUITE_P(Answers, ProfileQuestionTest, ::testing::ValuesIn(kQuestionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A controller that complains or stays silent in the middle of a capture
// drops it and leaves the window ready for the next one.
struct FailureCase {
  const char* name;
  const char* command;
  // An empty list means silence, which leads to the timeout message instead of the error message.
  std::vector<std::string> reply;
  const char* message;
  const char* neverSent;  // nullptr: the command was the capture's last
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// The line that must not go out is a later command of the sequence, or the one a misread value
// would produce: AP=2147483648 held to 32 bits would give SP=2147483647, and AP=far read as
// nothing would give SP=0. MO=4294967298 is 2^32 + 2 and would wrap to 2, the very mode the
// capture wants, so the error would go unseen. 1e39 is a valid double but lies past the single
// precision limit of about 3.4e38.
const FailureCase kFailureCases[] = {
    {"ErrorReply", "SCANSN=10", {"E17:out of range"}, "Profile reported error/warning after:\r\n'SCANSN=10'", "SCAN=12"},
    {"NoAnswer", "SCANREL=1", {}, "Profile received timeout after:\r\nSCANREL=1", "SCANSN=10"},
    // Numbers the capture keeps or sends back: held to 32 bits, or read from
    // no number, they would be others.
    {"PulsesPast32Bits", "PR", {"PR=2147483648"}, "Profile reported error/warning after:\r\n'PR'", "CB2"},
    {"PolesNoNumber", "POL", {"POL=many"}, "Profile reported error/warning after:\r\n'POL'", "VFACTOR"},
    {"VfactorPast32Bits", "VFACTOR", {"VFACTOR=-2147483649"}, "Profile reported error/warning after:\r\n'VFACTOR'",
     "FEM"},
    {"PositionPast32Bits", "AP", {"AP=2147483648"}, "Profile reported error/warning after:\r\n'AP'",
     "SP=2147483647"},
    {"PositionNoNumber", "AP", {"AP=far"}, "Profile reported error/warning after:\r\n'AP'", "SP=0"},
    // Read as 0 it would ask for a limit and send one over the controller's own.
    {"FollowingErrorNoNumber", "FEM", {"FEM=none"}, "Profile reported error/warning after:\r\n'FEM'",
     "SCANDIST=1000"},
    {"FollowingErrorPast32Bits", "FEM", {"FEM=-2147483649"}, "Profile reported error/warning after:\r\n'FEM'",
     "SCANDIST=1000"},
    // The block's sample time is single precision: no time could be kept.
    {"SampleTimeInfinite", "STIME", {"STIME=inf"}, "Profile reported error/warning after:\r\n'STIME'", "POL"},
    {"SampleTimeNotANumber", "STIME", {"STIME=nan"}, "Profile reported error/warning after:\r\n'STIME'", "POL"},
    {"SampleTimePastSinglePrecision", "STIME", {"STIME=-1e39"}, "Profile reported error/warning after:\r\n'STIME'",
     "POL"},
    // Read as another mode it would ask to change the controller's.
    {"ModePast32Bits", "MO", {"MO=4294967298"}, "Profile reported error/warning after:\r\n'MO'", "PR"},
    {"ModeNoNumber", "MO", {"MO=?"}, "Profile reported error/warning after:\r\n'MO'", "PR"},
    {"StatusPast32Bits", "ARM", ArmAnswer(10, "ARM=2147483648"), "Profile reported error/warning after:\r\n'ARM'",
     nullptr},
    {"StatusNoNumber", "ARM", ArmAnswer(10, "ARM=ready"), "Profile reported error/warning after:\r\n'ARM'", nullptr},
    {"SamplePast32Bits", "ARM", ArmAnswerWith(4, "-2147483649"), "Profile reported error/warning after:\r\n'ARM'",
     nullptr},
    {"SampleNoNumber", "ARM", ArmAnswerWith(8, "--"), "Profile reported error/warning after:\r\n'ARM'", nullptr},
};

class ProfileFailureTest : public ProfileOperationTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ProfileFailureTest, DropsTheCaptureAndGoesBackToIdle) {
  const FailureCase& c = GetParam();
  sim::SimKdv2x& kdv = Controller();
  // The bad reply is installed by the change hook because opening reads some of the same commands,
  // STIME among them; set earlier, it would open the window offline and no capture would start.
  CMachineProfile* op = StartCapture(kSamples, 2.0, [&] { kdv.Reply(c.command, c.reply); });
  ASSERT_TRUE(BackIdle());
  EXPECT_TRUE(o.h.questions.Saw(c.message));
  if (c.neverSent) {
    EXPECT_EQ(Sent(c.neverSent), 0);
  }
  EXPECT_TRUE(record.blocks.empty());
  // A dropped capture must give back the progress window's busy mark, or the next one would start
  // with it still set.
  EXPECT_EQ(record.progressBusy, 0);
  Close(op);
}

INSTANTIATE_TEST_SUITE_P(Replies, ProfileFailureTest, ::testing::ValuesIn(kFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

// At an address the message names the command as the capture wrote it.
class ProfileFailureAtAnAddressTest : public ProfileFailureTest {
protected:
  // Runs before the test body, so both the simulated controller and the operation get address 3.
  ProfileFailureAtAnAddressTest() { address_ = 3; }
};

TEST_P(ProfileFailureAtAnAddressTest, NamesTheCommandWithoutTheAddress) {
  const FailureCase& c = GetParam();
  sim::SimKdv2x& kdv = Controller();
  CMachineProfile* op = StartCapture(kSamples, 2.0, [&] { kdv.Reply(c.command, c.reply); });
  ASSERT_TRUE(BackIdle());
  EXPECT_TRUE(o.h.questions.Saw(c.message)) << ::testing::PrintToString(o.h.questions.Texts());
  Close(op);
}

// The first two cases are enough: one gives the error message and the other the timeout message,
// the two texts that quote a command.
INSTANTIATE_TEST_SUITE_P(Replies, ProfileFailureAtAnAddressTest,
                         ::testing::Values(kFailureCases[0], kFailureCases[1]),
                         [](const auto& info) { return std::string(info.param.name); });

// The move settings read at opening fill boxes the user may send back:
// a setting that cannot be read as it stands opens the window offline, as
// no answer would, instead of offering another number.
struct OpeningCase {
  const char* name;
  const char* command;
  const char* reply;
  const char* neverSent;
};

void PrintTo(const OpeningCase& c, std::ostream* os) { *os << c.name; }

// Opening reads STIME, AC, VM and LOAD in that order, and each case names the next command as the
// one that must stay unsent.
const OpeningCase kOpeningCases[] = {
    {"SampleTimeInfinite", "STIME", "STIME=inf", "AC"},
    {"SampleTimePastSinglePrecision", "STIME", "STIME=1e39", "AC"},
    {"AccelerationPast32Bits", "AC", "AC=2147483648", "VM"},
    {"AccelerationNoNumber", "AC", "AC=fast", "VM"},
    {"VelocityPast32Bits", "VM", "VM=-2147483649", "LOAD"},
    {"VelocityNoNumber", "VM", "VM=", "LOAD"},
};

class ProfileOpeningTest : public ProfileOperationTest, public ::testing::WithParamInterface<OpeningCase> {};

TEST_P(ProfileOpeningTest, ASettingOutOfRangeOpensTheWindowOffline) {
  const OpeningCase& c = GetParam();
  // Set before Open, unlike in the capture tests, because here the opening itself has to meet the
  // bad answer.
  Controller().Reply(c.command, {c.reply});
  CMachineProfile* op = Open();
  ASSERT_TRUE(o.RunUntil([&] { return record.Count("show") == 1; }));
  EXPECT_TRUE(o.h.questions.Saw(std::string("Profile reported error/warning after:\r\n'") + c.command + "'"));
  // Settings read before the bad one are dropped too: when VM fails, AC=5000 has already arrived,
  // yet the box shows the default 2000.
  EXPECT_EQ(record.events, (std::vector<std::string>{"offline", "settings 2 2000 100 1", "show"}));
  EXPECT_EQ(Sent(c.neverSent), 0);
  EXPECT_EQ(op->GetState(), 4);
  Close(op);
}

INSTANTIATE_TEST_SUITE_P(Replies, ProfileOpeningTest, ::testing::ValuesIn(kOpeningCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProfileOperationTest, AnUnansweredProgramStateTurnsTheWindowOfflineAndReleasesIt) {
  Controller().Reply("PROGSTAT", {});
  CMachineProfile* op = StartCapture();
  // Silence on PROGSTAT is treated more strictly than silence later in the sequence: the window
  // goes offline instead of back to idle. BackIdle would not fit here, as it waits for position
  // polls.
  ASSERT_TRUE(o.RunUntil([&] { return record.Count("offline") == 1; }));
  EXPECT_EQ(op->GetState(), 4);
  EXPECT_FALSE(op->IsOnline());
  EXPECT_FALSE(record.progressShown);
  EXPECT_TRUE(record.commandsEnabled);
  EXPECT_EQ(record.scanBusy, 0);
  EXPECT_EQ(record.progressBusy, 0);
  Close(op);
}

TEST_F(ProfileOperationTest, AControllerThatDoesNotAnswerAtOpeningGivesTheOfflineWindow) {
  Controller().SetSilent(true);
  CMachineProfile* op = Open();
  // The controller exists but does not answer, so time has to pass before the operation settles
  // for the offline window.
  ASSERT_TRUE(o.RunUntil([&] { return record.Count("show") == 1; }));
  EXPECT_EQ(record.events, (std::vector<std::string>{"offline", "settings 2 2000 100 1", "show"}));
  EXPECT_EQ(op->GetState(), 4);
  Close(op);
}

TEST_F(ProfileOperationTest, ClosingWhileTheControllerIsSilentEndsTheOperation) {
  sim::SimKdv2x& kdv = Controller();
  CMachineProfile* op = Open();
  ASSERT_TRUE(Polling());
  kdv.SetSilent(true);
  // Lets the operation run into the silence first, so that Abort arrives while polling gets no
  // answers.
  o.h.RunFor(500);
  op->Abort();
  EXPECT_TRUE(Ended());
  EXPECT_FALSE(record.scanAlive);
}

TEST_F(ProfileOperationTest, ACommandTheBusRefusesMidCaptureReturnsToIdle) {
  Controller();
  linktest::RecordingRequester holder;
  // Another operation takes the controller just before "CB2" is sent.
  record.onStep = [&] {
    // Two steps are done after MO and PR, so CB2 is next. Locking from the step hook takes the
    // controller exactly between two commands of the capture.
    if (record.steps == 2) {
      ASSERT_TRUE(o.Bus()->Lock(0, &holder));
    }
  };
  CMachineProfile* op = StartCapture();
  // BackIdle is not used because it also waits for positions, and those are expected only after
  // the lock is released below.
  ASSERT_TRUE(o.RunUntil([&] { return record.captures > 0 && record.commandsEnabled; }));
  EXPECT_TRUE(o.h.questions.Saw("Controller busy...\r\nPlease try again..."));
  EXPECT_FALSE(record.progressShown);
  EXPECT_EQ(record.scanBusy, 0);
  EXPECT_EQ(Sent("CB2"), 0);
  // The holder is a local object, so its lock is given back before it goes out of scope; it also
  // lets polling resume.
  o.Bus()->Unlock(0, &holder);
  EXPECT_TRUE(Polling());
  Close(op);
}

// However many sample lines come, the block holds no more than were asked
// for and no entry the controller did not send.
struct SampleCase {
  const char* name;
  int sent;
  const char* status;
  int count;
  bool correctionError;
};

void PrintTo(const SampleCase& c, std::ostream* os) { *os << c.name; }

const SampleCase kSampleCases[] = {
    {"AsAsked", 10, "ARM=0", 10, false},
    {"MoreThanAsked", 15, "ARM=0", 10, false},
    {"FewerThanAsked", 4, "ARM=0", 4, false},
    {"CorrectionErrorStillDelivers", 10, "ARM=32", 10, true},
};

class ProfileSampleTest : public ProfileOperationTest, public ::testing::WithParamInterface<SampleCase> {};

TEST_P(ProfileSampleTest, FillsTheBlockWithTheSamplesReceived) {
  const SampleCase& c = GetParam();
  Controller().Reply("ARM", ArmAnswer(c.sent, c.status));
  CMachineProfile* op = StartCapture(10);
  ASSERT_TRUE(Delivered());
  const ProfileBlock& b = record.blocks.back();
  EXPECT_EQ(b.m_nSampleCount, c.count);
  for (int i = 0; i < c.count; ++i) EXPECT_EQ(b.m_anGraph1[i], 10 * i);
  // The entry just past the ten asked for. With 15 samples sent it would hold 10 * 10 = 100 if the
  // surplus were stored.
  EXPECT_EQ(b.m_anGraph1[10], 0);
  // 15 samples are 45 value lines where 30 are expected, which would read as 150 percent if the
  // bar were not held at 100.
  EXPECT_LE(*std::max_element(record.receiving.begin(), record.receiving.end()), 100);
  EXPECT_EQ(o.h.questions.Saw("Correction error!"), c.correctionError);
  ASSERT_TRUE(BackIdle());
  Close(op);
}

INSTANTIATE_TEST_SUITE_P(Lines, ProfileSampleTest, ::testing::ValuesIn(kSampleCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProfileOperationTest, FiveHundredSamplesFillTheReceivingBarWithTheLastValueLine) {
  Controller().Reply("ARM", ArmAnswer(500));
  CMachineProfile* op = StartCapture(500);
  ASSERT_TRUE(Delivered());
  // One report for each value line, 500 * 3 = 1500; the status line adds none.
  ASSERT_EQ(record.receiving.size(), 1500u);
  // Index 1498 is the 1499th line of 1500, or 99.9 percent. It must not be rounded up, so that 100
  // appears with the last value line alone.
  EXPECT_LT(record.receiving[1498], 100);
  EXPECT_EQ(record.receiving[1499], 100);
  Close(op);
}

TEST_F(ProfileOperationTest, ClosingDuringTheReceptionIgnoresTheRestAndEndsWithTheAnswer) {
  Controller().Reply("ARM", ArmAnswer(300));
  CMachineProfile* op = StartCapture(300);
  record.onReceiving = [&] {
    if (record.receiving.size() == 30) op->Abort();
  };
  const std::size_t taken = 30;
  ASSERT_TRUE(Ended());
  // No report after the abort, although the controller goes on sending; ten complete samples had
  // arrived by then and still no block is delivered.
  EXPECT_EQ(record.receiving.size(), taken);
  EXPECT_TRUE(record.blocks.empty());
}

TEST_F(ProfileOperationTest, ASampleTimeOfZeroKeepsTheProfilingBarInRange) {
  Controller();
  // The expected length of the capture becomes 10 * 0 = 0, so a percentage taken as a share of it
  // has no finite value and needs its own handling.
  CMachineProfile* op = StartCapture(kSamples, 0.0);
  ASSERT_TRUE(Delivered());
  for (const int percent : record.profiling) {
    EXPECT_GE(percent, 0);
    EXPECT_LE(percent, 100);
  }
  Close(op);
}

}  // namespace
