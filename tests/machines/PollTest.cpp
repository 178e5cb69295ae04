/*
 * Checks two bus operations on simulated controllers: the cyclic polling of a command list and the
 * single reading of a controller's checksums. The poll takes its commands from a recording list
 * and writes values back into it, so tests judge it by the lines sent, the rows left and the state
 * of the button. Operations are created with new and not deleted here: each poll test ends its
 * poll with Abort, while a checksum read must end by itself. RunUntilIdle shows that by waiting
 * until one machine, the idle one, is left.
 */
#include <gtest/gtest.h>

#include "machines/CMachineGetChecksum.h"
#include "machines/CMachinePoll.h"
#include "machines/IPollList.h"
#include "machines/MachineText.h"
#include "tests/machines/OperationTestKit.h"
#include "tests/machines/RecordingPollList.h"

namespace {

using optest::RecordingPollList;

class PollTest : public ::testing::Test {
protected:
  // Notes the tick at which each command went out.
  void StampSends() {
    // Runs after each tick of the machine list. Entry i belongs to line i on the wire and holds
    // the first tick that saw it, which works as long as the received lines are not cleared.
    t.afterTick = [this] {
      while (sendTimes.size() < t.Wire().size()) sendTimes.push_back(t.Now());
    };
  }

  optest::OperationHarness t;
  std::vector<std::uint64_t> sendTimes;
};

TEST_F(PollTest, RoundsGoThroughTheListWithoutPauseOnKdv2x) {
  auto& kdv = t.Kdv();
  kdv.Reply("A", {"A=1"});
  kdv.Reply("B", {"B=2"});
  kdv.Reply("C", {"C=3"});
  RecordingPollList list({"A", "B", "C"});
  auto* poll = new CMachinePoll(t.Bus(), 0, &list);
  StampSends();
  poll->Start();
  EXPECT_TRUE(list.pressed);
  // Seven sends are two full rounds of three and the start of a third, so the step from C back to
  // A is timed twice.
  ASSERT_TRUE(t.RunUntil([&] { return sendTimes.size() >= 7; }));
  EXPECT_EQ(std::vector<std::string>(t.Wire().begin(), t.Wire().begin() + 7),
            (std::vector<std::string>{"A", "B", "C", "A", "B", "C", "A"}));
  for (std::size_t i = 1; i < 7; ++i) EXPECT_LT(sendTimes[i] - sendTimes[i - 1], 50u) << i;
  EXPECT_EQ(list.items[1].value, "2");
  // The poll holds a plain pointer to the list, so it must be aborted before the list goes out of
  // scope.
  poll->Abort();
}

TEST_F(PollTest, TheTQx3xFamiliesPauseAtLeast200msBetweenCommands) {
  for (const char* model : {"TQN31", "TQW35B"}) {
    SCOPED_TRACE(model);
    optest::OperationHarness fresh;
    auto& tqx = fresh.Tqx(0, model);
    tqx.Reply("A", {"A=1"});
    tqx.Reply("B", {"B=2"});
    RecordingPollList list({"A", "B"});
    std::vector<std::uint64_t> times;
    fresh.afterTick = [&] {
      while (times.size() < fresh.Wire().size()) times.push_back(fresh.Now());
    };
    auto* poll = new CMachinePoll(fresh.Bus(), 0, &list);
    poll->Start();
    ASSERT_TRUE(fresh.RunUntil([&] { return times.size() >= 4; }));
    for (std::size_t i = 1; i < 4; ++i) EXPECT_GE(times[i] - times[i - 1], CMachinePoll::kPauseMs) << i;
    EXPECT_EQ(fresh.Wire()[2], "A");
    poll->Abort();
    // Gives the aborted poll time to finish while the list and the harness still exist.
    fresh.h.RunFor(300);
  }
}

TEST_F(PollTest, TheShownTextFollowsTheAnswersForm) {
  struct Case {
    const char* command;
    std::vector<std::string> answer;
    const char* shown;
  };
  // A value loses its name and "=" when the name matches the command, whatever the case: "p=1200"
  // for P shows 1200. CB# also accepts "CB=5" as its own. An answer naming something else, such as
  // "Q=5" for P, stays whole, and several lines are joined with " <CR> ".
  const Case cases[] = {
      {"P", {"P=1200"}, "1200"},
      {"P", {"p=1200"}, "1200"},
      {"P", {"OK"}, "OK"},
      {"P", {"Q=5"}, "Q=5"},
      {"CB#", {"CB=5"}, "5"},
      {"VE", {"KDV20P V1.00"}, "KDV20P V1.00"},
      {"LIST", {"XA1=5", "GO", "ENDP"}, "XA1=5 <CR> GO <CR> ENDP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    optest::OperationHarness fresh;
    fresh.Kdv().Reply(c.command, c.answer);
    RecordingPollList list({c.command});
    auto* poll = new CMachinePoll(fresh.Bus(), 0, &list);
    poll->Start();
    // Asked for before the answer is in, so one command goes out and the released button tells
    // that its value has been shown.
    poll->StopAfterAnswer();
    ASSERT_TRUE(fresh.RunUntil([&] { return !list.pressed; }));
    ASSERT_EQ(list.items.size(), 1u) << "the row stays";
    EXPECT_EQ(list.items[0].value, c.shown);
    poll->Abort();
  }
}

TEST_F(PollTest, AStopRequestEndsPollingAfterTheAnswerInFlight) {
  t.Kdv().Reply("A", {"A=1"});
  RecordingPollList list({"A"});
  auto* poll = new CMachinePoll(t.Bus(), 0, &list);
  poll->Start();
  poll->StopAfterAnswer();
  EXPECT_TRUE(list.pressed);
  ASSERT_TRUE(t.RunUntil([&] { return !list.pressed; }));
  EXPECT_TRUE(poll->IsIdle());
  EXPECT_EQ(list.items[0].value, "1");
  t.h.RunFor(300);
  EXPECT_EQ(t.Wire().size(), 1u);
  poll->Start();  // resumes
  // One line is left from before the stop, so three mean that two new commands went out after the
  // restart.
  ASSERT_TRUE(t.RunUntil([&] { return t.Wire().size() >= 3; }));
  poll->Abort();
}

TEST_F(PollTest, ACommandWithoutAnswerLeavesTheListAndPollingGoesOnFromTheTop) {
  auto& kdv = t.Kdv();
  kdv.Reply("A", {"A=1"});
  kdv.Reply("B", {});
  kdv.Reply("C", {"C=3"});
  RecordingPollList list({"A", "B", "C"});
  auto* poll = new CMachinePoll(t.Bus(), 0, &list);
  poll->Start();
  // The first round sends A and B. B stays silent, its row goes and polling restarts at the top,
  // so A, C and A follow; C has then moved up to row 1.
  ASSERT_TRUE(t.RunUntil([&] { return t.Wire().size() >= 5; }));
  EXPECT_EQ(std::vector<std::string>(t.Wire().begin(), t.Wire().begin() + 5),
            (std::vector<std::string>{"A", "B", "A", "C", "A"}));
  ASSERT_EQ(list.items.size(), 2u);
  EXPECT_EQ(list.items[1].command, "C");
  EXPECT_TRUE(t.h.questions.Texts().empty()) << "nothing was collected, nothing shown";
  poll->Abort();
}

TEST_F(PollTest, AnErrorThenSilenceIsShownAndTheOnlyItemGoes) {
  t.Kdv();
  RecordingPollList list({"NOSUCH"});
  auto* poll = new CMachinePoll(t.Bus(), 0, &list);
  poll->Start();
  // The controller answers with an error line and then nothing more. The time-out removes the row,
  // and with the list empty the poll releases the button and goes idle.
  ASSERT_TRUE(t.RunUntil([&] { return !list.pressed; }));
  EXPECT_TRUE(list.items.empty());
  EXPECT_TRUE(poll->IsIdle());
  EXPECT_TRUE(t.h.questions.Saw("Error: 'E10:Unknown command'")) << "the collected error";
  poll->Abort();
  EXPECT_EQ(t.machines.LiveCount(), 1u) << "an idle poll goes at once";
}

TEST_F(PollTest, ClosingTheListWhileACommandIsInFlightTouchesNothingMore) {
  t.Kdv().Reply("A", {"A=1"});
  auto list = std::make_unique<RecordingPollList>(std::vector<std::string>{"A"});
  auto* poll = new CMachinePoll(t.Bus(), 0, list.get());
  poll->Start();
  poll->Abort();
  // Abort has to come first, because the poll still has a command under way and knows the list by
  // pointer.
  list.reset();  // the sanitizer catches any later touch
  ASSERT_TRUE(t.RunUntilIdle());
  EXPECT_EQ(t.Wire().size(), 1u);
}

TEST_F(PollTest, AnEmptyListStopsAtOnce) {
  t.Kdv();
  RecordingPollList list({});
  auto* poll = new CMachinePoll(t.Bus(), 0, &list);
  poll->Start();
  EXPECT_FALSE(list.pressed);
  EXPECT_TRUE(poll->IsIdle());
  poll->Abort();
}

class ChecksumTest : public ::testing::Test {
protected:
  optest::OperationHarness t;
};

TEST_F(ChecksumTest, EachFamilyReadsItsOwnChecksumsIntoOneMessage) {
  auto& kdv = t.Kdv(0, "KDV21");
  kdv.Reply("CHECKSUM1", {"CHECKSUM1=11"});
  kdv.Reply("CHECKSUM2", {"CHECKSUM2=22"});
  kdv.Reply("CHECKSUM3", {"CHECKSUM3=33"});
  auto& tqx = t.Tqx(4, "TQW35A");
  // The four values differ, from 100 to 400, so a label paired with the wrong checksum would show
  // in the message.
  for (int i = 1; i <= 4; ++i) tqx.Reply("MCHS" + std::to_string(i), {"MCHS" + std::to_string(i) + "=" + std::to_string(i * 100)});

  (new CMachineGetChecksum(t.Bus(), 0))->Start();
  ASSERT_TRUE(t.RunUntilIdle());
  EXPECT_EQ(t.Wire(), (std::vector<std::string>{"CHECKSUM1", "CHECKSUM2", "CHECKSUM3"}));
  ASSERT_EQ(t.h.questions.Texts().size(), 1u);
  EXPECT_EQ(t.h.questions.Texts()[0],
            "Checksum values for KDV21 at address 0 are:\r\n\r\n"
            "Program: 11\rParameters: 22\rUser Registers: 33\r");

  t.h.line.ClearReceived();
  t.h.questions.Clear();
  (new CMachineGetChecksum(t.Bus(), 4))->Start();
  ASSERT_TRUE(t.RunUntilIdle());
  // Lines to address 4 carry the address in front, while those to address 0 carry none.
  EXPECT_EQ(t.Wire(), (std::vector<std::string>{"4MCHS1", "4MCHS2", "4MCHS3", "4MCHS4"}));
  ASSERT_EQ(t.h.questions.Texts().size(), 1u);
  EXPECT_EQ(t.h.questions.Texts()[0],
            "Checksum values for TQW35A at address 4 are:\r\n\r\n"
            "Temporary memory RAM: 100\rPermanent memory EEPROM: 200\rProgram memory EPROM: 300\rTotal RAM: 400\r");
}

TEST_F(ChecksumTest, ARefusalAnErrorOrSilenceEndsTheReadWithoutAWord) {
  auto& kdv = t.Kdv();
  kdv.Reply("CHECKSUM1", {"CHECKSUM1=11"});
  kdv.Reply("CHECKSUM2", {"E12:Value out of range"});
  (new CMachineGetChecksum(t.Bus(), 0))->Start();
  ASSERT_TRUE(t.RunUntilIdle()) << "freed after the error";
  // The error on the second command ends the read, so CHECKSUM3 is not asked for.
  EXPECT_EQ(t.Wire().size(), 2u);

  kdv.Reply("CHECKSUM2", {});
  (new CMachineGetChecksum(t.Bus(), 0))->Start();
  ASSERT_TRUE(t.RunUntilIdle()) << "freed after the silence";

  linktest::RecordingRequester other;
  // With the lock held elsewhere the first command is refused and no answer will come, so the
  // operation has to end without waiting for one.
  ASSERT_TRUE(t.Bus()->Lock(0, &other));
  (new CMachineGetChecksum(t.Bus(), 0))->Start();
  EXPECT_TRUE(t.RunUntilIdle()) << "freed after the refusal";
  t.Bus()->Unlock(0, &other);
  EXPECT_TRUE(t.h.questions.Texts().empty());
}

}  // namespace
