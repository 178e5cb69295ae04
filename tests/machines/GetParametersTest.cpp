/*
 * Runs the operations that read values from a controller against simulated ones: page reads,
 * single elements, the endless parameter poll, and the error and firmware reads of a TQx3x. A test
 * prepares the controller's store or replies, starts an operation and lets simulated time run
 * until it ends. It then compares the commands on the wire, the values in the parameter set and
 * the events reported. Refused, silent and aborted operations are covered too, since each must
 * still end and leave the bus free.
 */
#include <gtest/gtest.h>

#include "machines/CMachineGetParameters.h"
#include "machines/CMachineParameterPoll.h"
#include "machines/CMachineTQx3xGetErrors.h"
#include "machines/CMachineTQx3xGetFirmWare.h"
#include "machines/ITQx3xErrorsPage.h"
#include "machines/ITQx3xMainPage.h"
#include "parameters/CParameters.h"
#include "tests/machines/OperationTestKit.h"
#include "tests/machines/ParameterTestKit.h"

namespace {

using platform::Answer;

class GetParametersTest : public ::testing::Test {
protected:
  // Members are set up in the order they are declared, so the controller is on the bus before its
  // command list is copied.
  GetParametersTest() : kdv(t.Kdv()), set(t.Bus()->CopyCommandList(0)) {}

  CMachineGetParameters* Read(int page, bool skipProgramCheck = false) {
    return set->GetParameters(page, &answer, skipProgramCheck);
  }
  // The answer must have no ending from an earlier read, or the wait is over at once; a test that
  // reads twice clears its events first.
  void RunToEnd(CMachineGetParameters* read) {
    read->Start();
    ASSERT_TRUE(t.RunUntil([&] { return answer.Ended(); }, 20000));
  }

  optest::OperationHarness t;
  optest::InstalledTransfers transfers;
  sim::SimKdv2x& kdv;
  std::unique_ptr<CParameters> set;
  optest::RecordingAnswer answer;
};

TEST_F(GetParametersTest, APageReadAsksForThePagesValuesOnly) {
  kdv.Store().Set("ZA", std::nullopt, "2500");
  kdv.Store().Set("ZD", std::nullopt, "1");
  CMachineGetParameters* read = Read(8);
  // The seven values are HM, HML, ZA, ZD, ZM, ZR and ZV; the empty line and PROGSTAT that go out
  // before them do not count.
  EXPECT_EQ(read->CountParameters(), 7);
  RunToEnd(read);
  EXPECT_EQ(t.Wire(), (std::vector<std::string>{"", "PROGSTAT", "HM", "HML", "ZA", "ZD", "ZM", "ZR", "ZV"}));
  EXPECT_EQ(answer.events, std::vector<std::string>{"done"});
  EXPECT_EQ(answer.lastProgress, 7u);
  EXPECT_EQ(set->Find("ZA")->GetInt(), 2500);
  EXPECT_EQ(set->Find("ZD")->GetInt(), 1);
  EXPECT_TRUE(t.h.questions.Texts().empty());
}

TEST_F(GetParametersTest, ARegisterComesAsAWholeListOrElementByElementAfterAnError) {
  kdv.Store().Set("XA", 7, "555");
  kdv.Store().Set("XP", 63, "-12");
  // The list query is refused while single elements still answer from the store, which makes the
  // read fall back to them.
  kdv.Reply("XP", {"E10:Unknown command"});
  CMachineGetParameters* read = Read(4, true);
  // Four registers of 64 elements count 256, whether they come as lists or singly. The wire
  // carries just 69 lines: the empty one, four lists and the 64 elements of XP.
  EXPECT_EQ(read->CountParameters(), 4 * 64);
  RunToEnd(read);
  EXPECT_EQ(answer.events, std::vector<std::string>{"done"});
  EXPECT_EQ(answer.lastProgress, 4u * 64u);
  std::vector<std::string> expected{"", "XA", "XP"};
  for (int i = 0; i < 64; ++i) expected.push_back("XP" + std::to_string(i));
  expected.push_back("XR");
  expected.push_back("XV");
  EXPECT_EQ(t.Wire(), expected);
  EXPECT_EQ(set->Find("XA")->GetIntAt(7), 555);
  EXPECT_EQ(set->Find("XP")->GetIntAt(63), -12);
  EXPECT_TRUE(t.h.questions.Texts().empty()) << "the list's error is dropped";
}

TEST_F(GetParametersTest, AnEmptyPageEndsWithProgressZeroAndNoQuery) {
  CMachineGetParameters* read = Read(4);
  // Page 4 holds nothing but X registers, so leaving them out empties it; the program check still
  // runs.
  read->ExcludeXRegisters();
  EXPECT_EQ(read->CountParameters(), 0);
  RunToEnd(read);
  EXPECT_EQ(t.Wire(), (std::vector<std::string>{"", "PROGSTAT"}));
  EXPECT_EQ(answer.events, std::vector<std::string>{"done"});
  EXPECT_EQ(answer.progressCalls, 1);
  EXPECT_EQ(answer.lastProgress, 0u);
}

TEST_F(GetParametersTest, CountsCoverIndexRangesAndExclusions) {
  CMachineGetParameters* read = Read(0);
  read->AddPage(8);
  const int all = read->CountParameters();
  read->ExcludeUserRegisters();
  // R runs from R0 to R499, so one register takes 500 off the count.
  EXPECT_EQ(all - read->CountParameters(), 500) << "R counts its range";
  read->ExcludeXRegisters();
  read->ExcludeSetup();
  EXPECT_EQ(read->CountParameters(), 0);
  // This read is not started, so no run of it will end and free it, and the test has to.
  delete read;
}

TEST_F(GetParametersTest, ARunningProgramIsHaltedOnlyWhenTheUserAgrees) {
  for (const Answer choice : {Answer::Ok, Answer::Cancel}) {
    SCOPED_TRACE(choice == Answer::Ok ? "ok" : "cancel");
    // The wire and the events are cleared because both choices run in one fixture, and the first
    // round's would be taken for the second's.
    t.h.line.ClearReceived();
    answer.events.clear();
    kdv.Reply("PROGSTAT", {"PROGSTAT=1"});
    t.h.questions.Expect("Parameter setup requires the program to be stopped", choice);
    RunToEnd(Read(8));
    // After a cancel the wire holds two lines, so the copy is cut to what is there; a third past
    // the end would be undefined.
    const std::vector<std::string> head(t.Wire().begin(), t.Wire().begin() + std::min<std::size_t>(3, t.Wire().size()));
    if (choice == Answer::Ok) {
      EXPECT_EQ(head, (std::vector<std::string>{"", "PROGSTAT", "H"}));
      EXPECT_EQ(answer.events, std::vector<std::string>{"done"});
    } else {
      EXPECT_EQ(t.Wire(), (std::vector<std::string>{"", "PROGSTAT"}));
      EXPECT_EQ(answer.events, std::vector<std::string>{"failed"});
    }
  }
}

TEST_F(GetParametersTest, AValueWithoutAnswerFailsTheRead) {
  kdv.Reply("ZD", {});
  RunToEnd(Read(8, true));
  EXPECT_EQ(answer.events, std::vector<std::string>{"failed"});
  EXPECT_TRUE(t.h.questions.Saw("No response from controller for: \"ZD\""));
  // ZD is the last line sent: the read stops at the first silence and does not ask for ZM, ZR or
  // ZV.
  EXPECT_EQ(t.Wire().back(), "ZD");
}

// A warning is shown and the read goes on when the value follows it, and
// ends as failed when the warning is all that came.
struct WarnedValueCase {
  const char* name;
  bool valueFollows;
  const char* ending;
};

class WarnedValue : public GetParametersTest, public ::testing::WithParamInterface<WarnedValueCase> {};

TEST_P(WarnedValue, IsShownOnceAndTheReadEnds) {
  const WarnedValueCase& c = GetParam();
  if (c.valueFollows) {
    kdv.Reply("HM", {"W3:Value clipped", "HM=2"});
  } else {
    kdv.WarningOnlyFor("HM", 3, "Value clipped");
  }
  RunToEnd(Read(8, true));
  EXPECT_EQ(answer.events, std::vector<std::string>{c.ending});
  // The whole list of messages is compared, so a second showing of the warning or a further
  // message would fail the case.
  EXPECT_EQ(t.h.questions.Texts(),
            std::vector<std::string>{"'HM' resulted in the following:\r\nWarning: 'W3:Value clipped'\r\n"});
  EXPECT_TRUE(t.RunUntilIdle()) << "the read is gone";
  if (c.valueFollows) {
    EXPECT_EQ(set->Find("HM")->GetInt(), 2);
  }
  // Both endings have to give the controller back, or later operations would be refused.
  EXPECT_FALSE(t.Bus()->FindController(0)->IsLockedAgainst(nullptr));
}

INSTANTIATE_TEST_SUITE_P(Warnings, WarnedValue,
                         ::testing::Values(WarnedValueCase{"ValueFollows", true, "done"},
                                           WarnedValueCase{"WarningAlone", false, "failed"}),
                         [](const ::testing::TestParamInfo<WarnedValueCase>& info) { return std::string(info.param.name); });

TEST_F(GetParametersTest, AQueryTheBusRefusesEndsTheRead) {
  linktest::RecordingRequester other;
  answer.onProgress = [&](unsigned done) {
    // The lock is taken from within the progress report after HML, so it stands when the read
    // wants to ask for ZA, and that query does not reach the wire.
    if (done == 2) t.Bus()->Lock(0, &other);
  };
  RunToEnd(Read(8, true));
  EXPECT_EQ(answer.events, std::vector<std::string>{"failed"});
  EXPECT_EQ(t.Wire(), (std::vector<std::string>{"", "HM", "HML"}));
  EXPECT_TRUE(t.h.questions.Saw("No response from controller..."));
  EXPECT_TRUE(t.RunUntilIdle());
  // The requester is a local, so its lock is given back before it goes out of scope.
  t.Bus()->Unlock(0, &other);
}

TEST_F(GetParametersTest, AnOldFirmwareGapIsReportedOnceAndTheReadGoesOn) {
  // Refusing the list sends the read to IP1 to IP9, which are all silent. One missing element is
  // enough to give up the parameter, so IP2 to IP9 are not asked for.
  kdv.Reply("IP", {"E10:Unknown command"});
  for (int i = 1; i <= 9; ++i) kdv.Reply("IP" + std::to_string(i), {});
  CMachineGetParameters* read = Read(2, true);
  RunToEnd(read);
  EXPECT_EQ(answer.events, std::vector<std::string>{"done"});
  ASSERT_EQ(t.h.questions.Texts().size(), 1u);
  EXPECT_EQ(t.h.questions.Texts()[0],
            "The controller firmware is an old version.\r\nThe parameter \"IP1\" is not supported.\r\n"
            "The other parameters will be read.");
  const auto ip1 = std::find(t.Wire().begin(), t.Wire().end(), "IP1");
  // The next line looks at the element after this one, which needs IP1 to have been found.
  ASSERT_NE(ip1, t.Wire().end());
  EXPECT_EQ(*(ip1 + 1), "KPHASE") << "straight on with the next parameter";
}

TEST_F(GetParametersTest, AnAbortedReadEndsWithoutAWord) {
  CMachineGetParameters* read = Read(8, true);
  read->Start();
  ASSERT_TRUE(t.RunUntil([&] { return t.Wire().size() >= 3; }));
  // Telling the machines that the set is gone ends the read midway. Neither done nor failed is
  // reported.
  t.machines.NotifyParametersDeleted(set.get());
  ASSERT_TRUE(t.RunUntilIdle());
  EXPECT_TRUE(answer.events.empty());
}

TEST_F(GetParametersTest, OneElementIsReadIntoItsParameter) {
  kdv.Store().Set("XV", 9, "4321");
  set->GetParameterAt(set->Find("XV"), 9);
  ASSERT_TRUE(t.RunUntilIdle());
  // A single element goes out alone, without the empty line and PROGSTAT that begin a page read.
  EXPECT_EQ(t.Wire(), std::vector<std::string>{"XV9"});
  EXPECT_EQ(set->Find("XV")->GetIntAt(9), 4321);

  kdv.Reply("XV8", {});
  set->GetParameterAt(set->Find("XV"), 8);
  EXPECT_TRUE(t.RunUntilIdle()) << "freed after its time-out";
}

// The element's answer may name it or come bare; a line naming another
// command is no answer and the element keeps what it held.
TEST_F(GetParametersTest, OneElementTakesItsAnswerNamedOrBare) {
  struct Case {
    const char* legend;
    const char* answer;
    int value;
  };
  const Case cases[] = {
      {"named", "XV9=4321", 4321},
      {"bare", "4321", 4321},
      {"another command's name", "XA9=4321", 77},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.legend);
    // The old value is put back each round, so a 4321 left by the case before cannot pass for a
    // new answer.
    set->Find("XV")->SetFromTextAt(9, "77");
    kdv.Reply("XV9", {c.answer});
    set->GetParameterAt(set->Find("XV"), 9);
    ASSERT_TRUE(t.RunUntilIdle());
    EXPECT_EQ(set->Find("XV")->GetIntAt(9), c.value);
  }
}

class ParameterPollTest : public ::testing::Test {
protected:
  optest::OperationHarness t;
  optest::RecordingAnswer answer;
  std::vector<std::uint64_t> sendTimes;
};

TEST_F(ParameterPollTest, Kdv2xPollsItsTaggedValuesRoundAfterRoundWithoutPause) {
  auto& kdv = t.Kdv();
  kdv.Store().Set("IN", std::nullopt, "5");
  auto set = t.Bus()->CopyCommandList(0);
  auto* poll = new CMachineParameterPoll(t.Bus(), 0, 100, set.get(), &answer);
  poll->Start();
  ASSERT_TRUE(t.RunUntil([&] { return t.Wire().size() >= 9; }));
  // Nine commands are two full rounds of the four tagged values and the start of a third.
  EXPECT_EQ(std::vector<std::string>(t.Wire().begin(), t.Wire().begin() + 9),
            (std::vector<std::string>{"IN", "NL", "OUT", "PL", "IN", "NL", "OUT", "PL", "IN"}));
  EXPECT_EQ(set->Find("IN")->GetInt(), 5);
  EXPECT_EQ(answer.events.front(), "parameter:IN");
  // A poll has no end of its own, so the test aborts it while the set and the answer it uses still
  // exist.
  poll->Abort();
  ASSERT_TRUE(t.RunUntilIdle());
}

TEST_F(ParameterPollTest, TQx3xAsksEachElementAndPausesBetweenValues) {
  auto& tqx = t.Tqx(0, "TQW35A");
  tqx.Store().Set("AI", 2, "7.5");
  auto set = t.Bus()->CopyCommandList(0);
  // A time is noted after the tick in which a command reached the wire, so differences between
  // entries are the gaps between commands.
  t.afterTick = [&] {
    while (sendTimes.size() < t.Wire().size()) sendTimes.push_back(t.Now());
  };
  auto* poll = new CMachineParameterPoll(t.Bus(), 0, 100, set.get(), &answer);
  poll->Start();
  ASSERT_TRUE(t.RunUntil([&] { return sendTimes.size() >= 5; }));
  EXPECT_EQ(std::vector<std::string>(t.Wire().begin(), t.Wire().begin() + 5),
            (std::vector<std::string>{"AI1", "AI2", "AP", "APP", "CN1"}));
  // Five commands give four gaps. The pause is a lower bound, since answers take time as well.
  for (std::size_t i = 1; i < 5; ++i) EXPECT_GE(sendTimes[i] - sendTimes[i - 1], CMachineParameterPoll::kPauseMs);
  EXPECT_DOUBLE_EQ(set->Find("AI")->GetDoubleAt(2), 7.5);
  poll->Abort();
  ASSERT_TRUE(t.RunUntilIdle());
}

TEST_F(ParameterPollTest, ASilentValueIsAskedForAgainAndThePollGoesOn) {
  auto& kdv = t.Kdv();
  // Without an answer NL is asked for again instead of OUT; once it answers, the poll moves on.
  kdv.Reply("NL", {});
  auto set = t.Bus()->CopyCommandList(0);
  auto* poll = new CMachineParameterPoll(t.Bus(), 0, 100, set.get(), &answer);
  poll->Start();
  ASSERT_TRUE(t.RunUntil([&] { return kdv.Count("NL") >= 2; }));
  EXPECT_EQ(std::vector<std::string>(t.Wire().begin(), t.Wire().begin() + 3),
            (std::vector<std::string>{"IN", "NL", "NL"}));
  kdv.Reply("NL", {"NL=3"});
  ASSERT_TRUE(t.RunUntil([&] { return kdv.Count("OUT") >= 1; }));
  poll->Abort();
  ASSERT_TRUE(t.RunUntilIdle());
}

TEST_F(ParameterPollTest, ARegisterPastIndex255IsPolledToItsEndAndThenFromItsStart) {
  t.Kdv().Store().Set("R", 300, "42");
  auto set = t.Bus()->CopyCommandList(0);
  auto* poll = new CMachineParameterPoll(t.Bus(), 0, 3, set.get(), &answer);  // the user register R0..R499
  poll->Start();
  ASSERT_TRUE(t.RunUntil([&] { return t.Wire().size() >= 502; }, 20000));
  // An index kept in eight bits would turn 256 into 0 and 300 into 44, so the checks lie on both
  // sides of that step and at the end.
  for (const int i : {0, 255, 256, 300, 499}) EXPECT_EQ(t.Wire()[i], "R" + std::to_string(i));
  // The register has 500 elements, so entry 500 on the wire is the first of the second round.
  EXPECT_EQ(t.Wire()[500], "R0");
  EXPECT_EQ(set->Find("R")->GetIntAt(300), 42);
  poll->Abort();
  ASSERT_TRUE(t.RunUntilIdle());
}

TEST_F(ParameterPollTest, AnUntaggedPollSendsNothingAndAbortsAtOnce) {
  t.Kdv();
  auto set = t.Bus()->CopyCommandList(0);
  auto* poll = new CMachineParameterPoll(t.Bus(), 0, 77, set.get(), &answer);
  poll->Start();
  t.h.RunFor(300);
  EXPECT_TRUE(t.Wire().empty());
  poll->Abort();
  // Counted right after Abort with no time run in between, so a poll that sent nothing does not
  // wait for an answer before it goes.
  EXPECT_EQ(t.machines.LiveCount(), 1u);
}

// Both page interfaces write to one list, so the order of events across them can be checked too.
class RecordingTQx3xPages : public ITQx3xErrorsPage, public ITQx3xMainPage {
public:
  void OnReadProgress(int step) override { events.push_back("progress:" + std::to_string(step)); }
  void ShowErrors(const std::string& history, const std::string& current) override {
    events.push_back("errors:" + history + "|" + current);
  }
  void SetFirmwareText(const std::string& text) override { events.push_back("firmware:" + text); }
  std::vector<std::string> events;
};

class TQx3xReadTest : public ::testing::Test {
protected:
  TQx3xReadTest() : tqx(t.Tqx()) {}
  optest::OperationHarness t;
  sim::SimTQx3x& tqx;
  RecordingTQx3xPages pages;
};

TEST_F(TQx3xReadTest, TheErrorReadHandsBothListsToThePage) {
  tqx.Reply("EST", {"No errors"});
  tqx.Reply("ESTG", {"E21:Overcurrent", "E22:Overvoltage"});
  (new CMachineTQx3xGetErrors(t.Bus(), 0, &pages))->Start();
  ASSERT_TRUE(t.RunUntilIdle());
  EXPECT_EQ(t.Wire(), (std::vector<std::string>{"EST", "ESTG"}));
  // The page is given the history first, though ESTG is asked second. Each received line keeps its
  // CR, which is what separates the two history entries.
  EXPECT_EQ(pages.events, (std::vector<std::string>{"progress:1", "progress:2", "progress:3",
                                                    "errors:E21:Overcurrent\rE22:Overvoltage\r|No errors\r"}));
}

TEST_F(TQx3xReadTest, WithoutAnyAnswerThePageGetsTwoEmptyTexts) {
  tqx.SetSilent(true);
  (new CMachineTQx3xGetErrors(t.Bus(), 0, &pages))->Start();
  ASSERT_TRUE(t.RunUntilIdle());
  // Silence still brings the final call, with both texts empty, so the page is not left waiting.
  EXPECT_EQ(pages.events.back(), "errors:|");
}

TEST_F(TQx3xReadTest, TheFirmwareReadShowsTheAnswerOrNothing) {
  tqx.SetFirmware("TQN31 V2.10");
  (new CMachineTQx3xGetFirmWare(t.Bus(), 0, &pages))->Start();
  ASSERT_TRUE(t.RunUntilIdle());
  tqx.SetSilent(true);
  (new CMachineTQx3xGetFirmWare(t.Bus(), 0, &pages))->Start();
  ASSERT_TRUE(t.RunUntilIdle());
  // The second, silent read hands over an empty text, so the version shown before does not stay on
  // the page.
  EXPECT_EQ(pages.events, (std::vector<std::string>{"firmware:TQN31 V2.10\r", "firmware:"}));
}

TEST_F(TQx3xReadTest, ReadsTheBusRefusesStillEndAndFreeThePages) {
  linktest::RecordingRequester other;
  ASSERT_TRUE(t.Bus()->Lock(0, &other));
  (new CMachineTQx3xGetErrors(t.Bus(), 0, &pages))->Start();
  (new CMachineTQx3xGetFirmWare(t.Bus(), 0, &pages))->Start();
  // No time is run after the two starts: with the bus locked by another, both reads come to their
  // end inside Start, and their events are already there.
  EXPECT_EQ(t.machines.LiveCount(), 1u);
  EXPECT_EQ(pages.events,
            (std::vector<std::string>{"progress:1", "progress:2", "progress:3", "errors:|", "firmware:"}));
  t.Bus()->Unlock(0, &other);
}

TEST_F(TQx3xReadTest, AnAbortedReadLeavesThePageAlone) {
  tqx.Reply("EST", {"No errors"});
  auto* read = new CMachineTQx3xGetErrors(t.Bus(), 0, &pages);
  read->Start();
  read->Abort();
  ASSERT_TRUE(t.RunUntilIdle());
  // The first progress step comes from Start itself; after the abort neither further steps nor the
  // error lists reach the page, even with an answer under way.
  EXPECT_EQ(pages.events, std::vector<std::string>{"progress:1"});
}

}  // namespace
