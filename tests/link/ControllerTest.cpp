/*
 * Drives one controller without a bus: a test queues and sends a command, hands reply lines to
 * OnLine or moves the test clock, and then compares the events its requester recorded. A command
 * ends with a complete answer, with OnTimeout once IsTimedOut is true, or with the destruction of
 * the controller, while an error or warning line leaves it waiting. An answer event holds the
 * text, a bar and the value, as in "answer:MO=2\r|2\r". Lines that no command waits for go to the
 * idle requester.
 */
#include <gtest/gtest.h>

#include <memory>

#include "link/LineText.h"
#include "tests/link/LinkTestKit.h"

namespace {

using linktest::FakeController;
using linktest::RecordingRequester;

// Works on its own copy and adds two hex digits, the low byte of the sum of the characters: MO=2
// sums to 0x10B and becomes MO=20B. Callers append the CR afterwards, which keeps it out of the
// sum.
std::string WithSum(std::string line) {
  CController::AppendChecksum(line);
  return line;
}

// A controller without bus or port: commands "go out" silently and lines
// are fed in by hand.
class ControllerTest : public ::testing::Test {
protected:
  // Replaces the controller of an earlier round. A command still outstanding there is reported to
  // its requester as timed out when the old controller goes, so a test that loops has to clear the
  // events after this call, not before it.
  FakeController& Make(std::uint8_t address = 0, bool checksum = false) {
    controller = std::make_unique<FakeController>(address, checksum, nullptr, &idle);
    return *controller;
  }
  // The expectations are stored under the bare command name and must be in place before the
  // command is sent. A failing assert leaves only this helper, not the test that called it.
  void Send(const std::string& command, CommandExpectations expect, const std::string& value = "") {
    controller->expectations[command] = expect;
    controller->DelayExpired();  // a bus would have ticked in between
    ASSERT_TRUE(controller->QueueCommand(command, &op, "", value));
    ASSERT_TRUE(controller->SendNext());
  }

  testing_support::TestClock clock;
  testing_support::ScriptedQuestions questions;
  RecordingRequester idle;
  RecordingRequester op;
  RecordingRequester other;
  // Declared last and so destroyed first: its destructor reports to the requesters above, which
  // must still exist then.
  std::unique_ptr<FakeController> controller;
};

// Address 0 is left out of the line, the index follows the name directly, and the equals sign
// appears only with a value. The checksum covers the address digits too: MO=2 sums to 0x10B, the
// digits 1 and 2 add 0x63, and the low byte of 0x16E gives 12MO=26E.
TEST_F(ControllerTest, CommandLines) {
  struct Case {
    std::uint8_t address;
    bool checksum;
    const char *command, *index, *value, *line;
  };
  const Case cases[] = {
      {0, false, "PROGSTAT", "", "", "PROGSTAT"},
      {5, false, "CB", "22", "10", "5CB22=10"},
      {12, true, "MO", "", "2", "12MO=26E"},
      {0, true, "!", "", "", "!21"},
      {0, true, "EXIT", "", "", "EXIT3A"},
      {0, true, "Y", "", "", "Y59"},
      {255, false, "XA", "3", "", "255XA3"},
  };
  for (const Case& c : cases) {
    Make(c.address, c.checksum);
    EXPECT_EQ(controller->BuildCommandText(c.command, c.index, c.value), c.line) << c.line;
  }
}

// One round of replies to the command MO. With replyLines 0 no line count ends the command, only
// the awaited text; complete is the return value for the last line alone, and events is the
// requester's whole record in order.
struct ReplyCase {
  const char* legend;
  std::uint8_t replyLines;
  const char* awaited;
  std::vector<std::string> lines;
  bool complete;
  std::vector<std::string> events;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the legend instead of the
// raw bytes of the struct.
void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.legend; }

class ReplyClassification : public ControllerTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(ReplyClassification, FeedsTheOperation) {
  const ReplyCase& c = GetParam();
  Make();
  CommandExpectations expect;
  expect.replyLines = c.replyLines;
  expect.awaitedText = c.awaited;
  Send("MO", expect);
  bool complete = false;
  // Each pass overwrites the result, so what OnLine returned for the earlier lines is not
  // compared; only the events speak for those.
  for (const std::string& line : c.lines) complete = controller->OnLine(line);
  EXPECT_EQ(complete, c.complete);
  EXPECT_EQ(op.events, c.events);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyClassification,
    ::testing::Values(
        ReplyCase{"plain answer", 1, "", {"MO=2\r"}, true, {"answer:MO=2\r|2\r"}},
        ReplyCase{"numbered error", 1, "", {"E17:bad value\r"}, false, {"error:17:E17:bad value\r:MO"}},
        ReplyCase{"numbered warning", 1, "", {"W3:careful\r"}, false, {"warning:3:W3:careful\r:MO"}},
        ReplyCase{"error text keeps waiting", 1, "", {"Error in line\r"}, false, {"error:4:Error in line\r:MO"}},
        ReplyCase{"not programmable, any case", 1, "", {"NOT A PROGRAMABLE VERSION!\r"}, false,
                  {"error:4:NOT A PROGRAMABLE VERSION!\r:MO"}},
        ReplyCase{"colon too far is an answer", 1, "", {"E12345: x\r"}, true, {"answer:E12345: x\r|E12345: x\r"}},
        ReplyCase{"awaited text in upper case", 0, "ok", {"MO=1\r", "ok\r"}, true, {"answer:MO=1\rok\r|1\rok\r"}},
        ReplyCase{"three lines", 3, "", {"A=1\r", "B\r", "C\r"}, true, {"answer:A=1\rB\rC\r|1\rB\rC\r"}},
        ReplyCase{"error then the answer", 1, "", {"E5:x\r", "MO=3\r"}, true,
                  {"error:5:E5:x\r:MO", "answer:MO=3\r|3\r"}},
        ReplyCase{"an error line does not count", 2, "", {"E1:x\r", "A\r"}, false, {"error:1:E1:x\r:MO"}}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores in a parameter name, and the names
      // must differ. "three lines" becomes three_lines; the cast is needed because isalnum is
      // undefined for negative char values.
      std::string name;
      for (const char c : std::string(info.param.legend)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

// MO=20B passes and loses its digits before the requester sees it. MO=2FF does not match, yet it
// still completes the command: the text arrives whole, with the expected digits 0B added in the
// remark.
TEST_F(ControllerTest, ChecksumIsStrippedOrReported) {
  Make(0, true);
  Send("MO", {});
  EXPECT_TRUE(controller->OnLine(WithSum("MO=2") + "\r"));
  EXPECT_EQ(op.events.back(), "answer:MO=2\r|2\r");

  Send("MO", {});
  EXPECT_TRUE(controller->OnLine("MO=2FF\r"));
  // substr(4) skips the four characters of MO=2 and leaves just the two computed digits.
  const std::string rewritten = "MO=2FF (QV32: Checksum Error '" + WithSum("MO=2").substr(4) + "')\r";
  EXPECT_EQ(op.events.back(), "answer:" + rewritten + "|" + linetext::ValueOf(rewritten));
}

// With fewer than two characters ahead of the CR, or no CR at all, there are no digits to cut off.
// Such a line must still end the command with exactly one answer that carries the checksum remark.
TEST_F(ControllerTest, ChecksumOfLinesTooShortToCarryOne) {
  Make(0, true);
  for (const std::string line : {"\r", "A\r", "A"}) {
    op.events.clear();
    Send("MO", {});
    EXPECT_TRUE(controller->OnLine(line)) << line;
    ASSERT_EQ(op.events.size(), 1u);
    EXPECT_NE(op.events[0].find("(QV32: Checksum Error '"), std::string::npos) << line;
  }
}

// With no line count the command collects until it falls silent. The second line at 50 ms moves
// the deadline to 150; at 150 it has not yet passed, at 151 it has. What was collected is then
// delivered as an answer with an empty value, whereas a deadline with nothing collected is a
// timeout.
TEST_F(ControllerTest, CollectingUntilTheDeadline) {
  Make();
  CommandExpectations collect;
  collect.replyLines = 0;
  collect.deadlineMs = 100;
  collect.rearmMs = 100;
  Send("DATA", collect);
  EXPECT_FALSE(controller->OnLine("1\r"));
  clock.Advance(50);
  EXPECT_FALSE(controller->OnLine("2\r"));
  clock.Advance(100);
  EXPECT_FALSE(controller->IsTimedOut(clock.TickMs())) << "each line re-arms the deadline";
  clock.Advance(1);
  ASSERT_TRUE(controller->IsTimedOut(clock.TickMs()));
  controller->OnTimeout();
  EXPECT_EQ(op.events, std::vector<std::string>{"answer:1\r2\r|"});

  op.events.clear();
  Send("DATA", collect);
  clock.Advance(101);
  ASSERT_TRUE(controller->IsTimedOut(clock.TickMs()));
  controller->OnTimeout();
  EXPECT_EQ(op.events, std::vector<std::string>{"timeout:DATA"});
}

// The default expectations allow less than 201 ms. The event names the line as sent, address
// included.
TEST_F(ControllerTest, ALateAnswerIsATimeout) {
  Make(7);
  Send("MO", {});
  clock.Advance(201);
  ASSERT_TRUE(controller->IsTimedOut(clock.TickMs()));
  controller->OnTimeout();
  EXPECT_EQ(op.events, std::vector<std::string>{"timeout:7MO"});
  // Once reported, the command is no longer outstanding, so no later tick can make it time out a
  // second time.
  EXPECT_FALSE(controller->IsTimedOut(clock.TickMs() + 1000));
}

// Sent at tick 0 with 0 ms allowed, the command is due at tick 0. An end time of 0 therefore must
// not be taken to mean that no deadline is set, or the command would wait for ever.
TEST_F(ControllerTest, ADeadlineOfZeroAtTickZeroStillEnds) {
  testing_support::TestClock zero(0);
  Make();
  CommandExpectations expect;
  expect.deadlineMs = 0;
  Send("MO", expect);
  zero.Advance(1);
  EXPECT_TRUE(controller->IsTimedOut(zero.TickMs()));
}

// Forgetting the requester silences the command but does not remove it: the line was already sent,
// and the controller stays occupied until the deadline clears it.
TEST_F(ControllerTest, ACommandWhoseRequesterWentAwayStillEndsAtItsDeadline) {
  Make();
  CommandExpectations expect;
  expect.awaitedText = "ENDP";
  Send("LIST", expect);
  controller->ForgetMachine(&op);
  clock.Advance(201);
  ASSERT_TRUE(controller->IsTimedOut(clock.TickMs()));
  controller->OnTimeout();
  EXPECT_TRUE(op.events.empty());
  EXPECT_FALSE(controller->HasOutstandingCommand());
}

// Both lines reach the idle requester, but the return value differs: true for an ordinary line,
// false for the end-of-program message, here in mixed case.
TEST_F(ControllerTest, LinesNobodyWaitsForGoToTheIdleOperation) {
  Make();
  EXPECT_TRUE(controller->OnLine("hello\r"));
  EXPECT_EQ(idle.events, std::vector<std::string>{"answer:hello\r|hello\r"});
  EXPECT_FALSE(controller->OnLine("end of PROGRAM\r"));
  EXPECT_EQ(idle.events.back(), "answer:end of PROGRAM\r|end of PROGRAM\r");
}

// The requester sees every line as a part and decides itself when the listing is over, since
// neither a line count nor an awaited text is set. The closing answer holds just the last line,
// not the lines already passed on as parts.
TEST_F(ControllerTest, PartAnswersEndWhenTheOperationSaysSo) {
  Make();
  op.wantsPartAnswers = true;
  op.partAnswerEnd = "ENDP";
  CommandExpectations expect;
  expect.replyLines = 0;
  Send("LIST", expect);
  EXPECT_FALSE(controller->OnLine("10 MO=1\r"));
  EXPECT_TRUE(controller->OnLine("ENDP\r"));
  EXPECT_EQ(op.events, (std::vector<std::string>{"part:10 MO=1\r", "part:ENDP\r", "answer:ENDP\r|ENDP\r"}));
}

// The lock is not recursive: a second Lock by its owner fails as well. While it is held, others
// can neither queue nor unlock, and one Unlock by the owner opens the controller again.
TEST_F(ControllerTest, LockBelongsToOneOperation) {
  Make();
  EXPECT_TRUE(controller->Lock(&op));
  EXPECT_FALSE(controller->Lock(&op));
  EXPECT_FALSE(controller->QueueCommand("MO", &other, "", ""));
  EXPECT_FALSE(controller->Unlock(&other));
  EXPECT_TRUE(controller->QueueCommand("MO", &op, "", ""));
  EXPECT_TRUE(controller->Unlock(&op));
  EXPECT_TRUE(controller->QueueCommand("MO", &other, "", ""));
}

// The forgotten entry is the last one when it is removed, so appending C afterwards shows that the
// end of the queue is still sound and that the order of the rest is kept.
TEST_F(ControllerTest, ForgettingAnOperationKeepsTheQueueUsable) {
  Make();
  controller->QueueCommand("A", &other, "", "");
  controller->QueueCommand("B", &op, "", "");
  controller->ForgetMachine(&op);
  controller->QueueCommand("C", &other, "", "");
  const CommandQueue queue = controller->TakeQueue();
  ASSERT_EQ(queue.size(), 2u);
  EXPECT_EQ(queue.front().command, "A");
  EXPECT_EQ(queue.back().command, "C");
}

// One SendNext passes over the refused command and sends the one behind it, so a refusal costs no
// extra round and produces no event.
TEST_F(ControllerTest, RefusedCommandsAreDroppedSilently) {
  Make();
  controller->QueueCommand("DROP", &op, "", "");
  controller->QueueCommand("MO", &op, "", "");
  EXPECT_TRUE(controller->SendNext());
  EXPECT_EQ(controller->sent, std::vector<std::string>{"MO"});
  EXPECT_TRUE(op.events.empty());
}

// The answer alone does not free the line. The delay is over at exactly 30 ms, unlike a reply
// deadline, which must be exceeded; DelayExpired has to be asked before SendNext goes ahead.
TEST_F(ControllerTest, PostCommandDelayHoldsTheNextCommand) {
  Make();
  CommandExpectations expect;
  expect.delayMs = 30;
  Send("MO", expect);
  controller->OnLine("MO=1\r");
  controller->QueueCommand("PR", &op, "", "");
  EXPECT_FALSE(controller->SendNext());
  clock.Advance(29);
  EXPECT_FALSE(controller->DelayExpired());
  clock.Advance(1);
  EXPECT_TRUE(controller->DelayExpired());
  EXPECT_TRUE(controller->SendNext());
}

// The command already sent is named with its address, 5MO, while the one still in the queue is
// named by its bare text.
TEST_F(ControllerTest, DestructionTellsEveryWaitingOwner) {
  Make(5);
  Send("MO", {});
  controller->QueueCommand("PROGSTAT", &other, "", "");
  controller.reset();
  EXPECT_EQ(other.events, std::vector<std::string>{"timeout:PROGSTAT"});
  EXPECT_EQ(op.events, std::vector<std::string>{"timeout:5MO"});
}

// The checksum is the wire's: however a command ends, its operation hears
// it named as written.
TEST_F(ControllerTest, InChecksumModeTheOperationHearsTheCommandAsWritten) {
  // Late and Silence both run into the deadline; they differ in that Silence has no line count.
  // The wire form of KF would be KF91, and none of the endings may show those digits.
  enum class Ending { Late, Silence, Error, ErrorText, Warning, Destroyed };
  struct Case {
    const char* legend;
    std::uint8_t address;
    const char *command, *value;
    Ending ending;
    std::string event;
  };
  const Case cases[] = {
      {"a late answer", 0, "KF", "", Ending::Late, "timeout:KF"},
      {"silence while collecting", 0, "KF", "", Ending::Silence, "timeout:KF"},
      {"a numbered error", 0, "ADDR", "", Ending::Error, "error:17:E17:x\r:ADDR"},
      {"an error text", 0, "P", "14810", Ending::ErrorText, "error:4:Error in line\r:P=14810"},
      {"a warning", 0, "MO", "2", Ending::Warning, "warning:3:W3:careful\r:MO=2"},
      {"the controller going away", 0, "KF", "", Ending::Destroyed, "timeout:KF"},
      {"at an address", 12, "MO", "2", Ending::Late, "timeout:12MO=2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.legend);
    Make(c.address, true);
    // Cleared after Make, because the error and warning rounds leave their command waiting and
    // replacing the controller adds a timeout event for it.
    op.events.clear();
    CommandExpectations expect;
    if (c.ending == Ending::Silence) expect.replyLines = 0;
    Send(c.command, expect, c.value);
    switch (c.ending) {
      case Ending::Error: controller->OnLine(WithSum("E17:x") + "\r"); break;
      case Ending::ErrorText: controller->OnLine(WithSum("Error in line") + "\r"); break;
      case Ending::Warning: controller->OnLine(WithSum("W3:careful") + "\r"); break;
      case Ending::Destroyed: controller.reset(); break;
      case Ending::Late:
      case Ending::Silence:
        // One tick more than the deadline, since a deadline that is merely reached does not count
        // as passed.
        clock.Advance(expect.deadlineMs + 1);
        ASSERT_TRUE(controller->IsTimedOut(clock.TickMs()));
        controller->OnTimeout();
        break;
    }
    EXPECT_EQ(op.events, std::vector<std::string>{c.event});
  }
}

// The bytes 0x11, 0x1B and 0x06 are replaced one for one by 0xE6, 0xF8 and 0xE5. The line has no
// equals sign, so its value is the whole line.
TEST_F(ControllerTest, ControlCodesBecomeLetters) {
  Make();
  Send("MO", {});
  controller->OnLine("\x11\x1B\x06\r");
  EXPECT_EQ(op.events.back(), "answer:\xE6\xF8\xE5\r|\xE6\xF8\xE5\r");
}

}  // namespace
