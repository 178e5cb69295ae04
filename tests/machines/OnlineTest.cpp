/*
 * Runs the online terminal against a simulated controller. A typed line goes through Send to the
 * bus, RunUntil moves the simulated clock, and what comes back lands in a recording terminal as
 * chunks of text, each with its line-break flag. Some tests call the answer callbacks directly
 * instead, which lets them check the 50 ms batching to the millisecond. A second requester probes
 * whether the controller's lock is held, since program mode must keep it from PROGRAM until EXIT
 * is answered.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "machines/CMachineOnline.h"
#include "machines/ITerminal.h"
#include "tests/machines/OperationTestKit.h"

namespace {

// One AppendText call, kept whole so that tests can check where the output was split. Equality
// compares the flag too: {"a\r\n", false} differs from {"a\r\n", true}.
struct Shown {
  std::string text;
  bool newLine;
  bool operator==(const Shown&) const = default;
};

class RecordingTerminal : public ITerminal {
public:
  void AppendText(const std::string& text, bool newLine) override { shown.push_back({text, newLine}); }
  // Joins the chunks without a separator and drops their flags, so the line breaks in the result
  // are those in the text itself.
  std::string All() const {
    return std::accumulate(shown.begin(), shown.end(), std::string(),
                           [](std::string all, const Shown& s) { return all + s.text; });
  }
  std::vector<Shown> shown;
};

class OnlineTest : public ::testing::Test {
protected:
  OnlineTest() : online(new CMachineOnline(t.Bus(), &terminal)) {}
  // The body runs before the members are destroyed, so the operation goes while its bus and
  // terminal still exist.
  ~OnlineTest() override { delete online; }

  // Sends a typed line and runs until the terminal has shown a complete answer.
  void Type(const std::string& line) {
    // Taken before Send, so a chunk from an earlier line cannot end the wait.
    const std::size_t before = terminal.shown.size();
    ASSERT_TRUE(online->Send(line)) << line;
    ASSERT_TRUE(t.RunUntil([&] {
      // An answer counts as complete at a flagged chunk, at the lone line break that follows an
      // error line, or at the time-out notice. The bus must be free as well, or the next Send
      // could be refused.
      for (std::size_t i = before; i < terminal.shown.size(); ++i)
        if (terminal.shown[i].newLine || terminal.shown[i].text == "\r\n" ||
            terminal.shown[i].text == CMachineOnline::kTimeoutNotice)
          return !t.Bus()->IsBusy();
      return false;
    })) << line;
  }
  bool OtherMayLock() {
    if (!t.Bus()->Lock(0, &other)) return false;
    t.Bus()->Unlock(0, &other);
    return true;
  }

  optest::OperationHarness t;
  RecordingTerminal terminal;
  linktest::RecordingRequester other;
  CMachineOnline* online;
};

TEST_F(OnlineTest, ProgramInAnyCaseHoldsTheControllerUntilExitIsAnswered) {
  t.Kdv();
  for (const char* program : {"PROGRAM", "program", "PrOgRaM"}) {
    SCOPED_TRACE(program);
    Type(program);
    EXPECT_EQ(online->ProgramModeState(), 1);
    EXPECT_FALSE(OtherMayLock());
    EXPECT_FALSE(t.Bus()->SendCommand(0, "PR", &other)) << "other operations are refused meanwhile";
    Type("XA1=5");
    EXPECT_FALSE(OtherMayLock());
    // Send without pumping, because state 2 exists just between the request and its answer; Type
    // would run past it.
    ASSERT_TRUE(online->Send("exit"));
    EXPECT_EQ(online->ProgramModeState(), 2);
    EXPECT_FALSE(OtherMayLock()) << "held until the answer";
    // The last chunk may still be the one from XA1=5, so it is the busy check that makes this wait
    // for the answer to exit.
    ASSERT_TRUE(t.RunUntil([&] { return terminal.shown.back().newLine && !t.Bus()->IsBusy(); }));
    EXPECT_EQ(online->ProgramModeState(), 0);
    EXPECT_TRUE(OtherMayLock());
  }
}

TEST_F(OnlineTest, ExitWithoutProgramLeavesTheLockAlone) {
  t.Kdv();
  Type("EXIT");
  EXPECT_EQ(online->ProgramModeState(), 0);
  EXPECT_TRUE(OtherMayLock());
}

TEST_F(OnlineTest, NotAProgramableVersionReleasesTheLock) {
  t.Kdv().Reply("PROGRAM", {"Not a programable version!"});
  t.h.clock.Advance(100);
  Type("PROGRAM");
  EXPECT_EQ(online->ProgramModeState(), 0);
  EXPECT_TRUE(OtherMayLock());
  EXPECT_EQ(terminal.All(), "Not a programable version!\r\n\r\n");
  Type("PROGRAM");
  EXPECT_EQ(online->ProgramModeState(), 0) << "also when it came fast";
}

TEST_F(OnlineTest, ALineTheBusRefusesGivesFalseAndLeavesProgramMode) {
  t.Kdv();
  ASSERT_TRUE(t.Bus()->Lock(0, &other));
  EXPECT_FALSE(online->Send("PROGRAM"));
  EXPECT_EQ(online->ProgramModeState(), 0);
  // Unlocking as the terminal must fail and unlocking as the other requester must succeed, which
  // shows that the refused Send neither took nor dropped the lock.
  EXPECT_FALSE(t.Bus()->Unlock(0, online)) << "the other operation's lock stays";
  EXPECT_TRUE(t.Bus()->Unlock(0, &other));
}

TEST_F(OnlineTest, AWholeRegisterShowsAllItsLinesAndEndsWithTheFinalOne) {
  auto& kdv = t.Kdv();
  kdv.Reply("XV", {"XV0=1", "XV1=2", "XV2=3"});
  t.h.clock.Advance(100);
  ASSERT_TRUE(online->Send("XV"));
  ASSERT_TRUE(t.RunUntil([&] { return !terminal.shown.empty() && terminal.shown.back().newLine; }));
  EXPECT_EQ(terminal.All(), "XV0=1\r\nXV1=2\r\nXV2=3\r\n");
  ASSERT_GE(terminal.shown.size(), 2u);
  EXPECT_EQ(terminal.shown.front(), (Shown{"XV0=1\r\n", false})) << "the first line after a quiet spell goes at once";
  EXPECT_EQ(terminal.shown.back(), (Shown{"XV1=2\r\nXV2=3\r\n", true})) << "the rest came within 50 ms";
}

// The terminal shows what came back, also a line that names another
// command or nothing at all.
TEST_F(OnlineTest, AnAnswerIsShownAsTheControllerGaveIt) {
  struct Case {
    const char* typed;
    const char* answer;
  };
  const Case cases[] = {{"P", "Q=5"}, {"AP", "-1"}, {"TDIR", "XA3=0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    optest::OperationHarness fresh;
    RecordingTerminal shownIn;
    CMachineOnline typing(fresh.Bus(), &shownIn);
    fresh.Kdv().Reply(c.typed, {c.answer});
    ASSERT_TRUE(typing.Send(c.typed));
    ASSERT_TRUE(fresh.RunUntil([&] { return !shownIn.shown.empty() && !fresh.Bus()->IsBusy(); }));
    EXPECT_EQ(shownIn.All(), std::string(c.answer) + "\r\n");
  }
}

// Traced from the first flush: "a" goes out at 0 ms, "b" at 20 and "c" at 49 are held, and "d" at
// 50 takes both along. "e" comes in that same millisecond and is held until the final "f" flushes
// it with the flag set. The bare "\r" of a part line is shown as "\r\n", while the "\r\n" of the
// final line is not doubled.
TEST_F(OnlineTest, LinesWithin50msAreBatchedAndTheFinalLineFlushesThem) {
  t.h.clock.Advance(100);
  online->OnPartAnswer("a\r");
  t.h.clock.Advance(20);
  online->OnPartAnswer("b\r");
  t.h.clock.Advance(29);
  online->OnPartAnswer("c\r");
  EXPECT_EQ(terminal.shown, (std::vector<Shown>{{"a\r\n", false}})) << "49 ms since the flush";
  t.h.clock.Advance(1);
  online->OnPartAnswer("d\r");
  online->OnPartAnswer("e\r");
  online->OnAnswer("f\r\n", "");
  EXPECT_EQ(terminal.shown,
            (std::vector<Shown>{{"a\r\n", false}, {"b\r\nc\r\nd\r\n", false}, {"e\r\nf\r\n", true}}));
}

TEST_F(OnlineTest, ItWantsItsTickOnlyWhileItHoldsOutputBack) {
  t.h.clock.Advance(100);
  // The idle machine ticks too, so the terminal's share is measured as a difference from this
  // count.
  const std::size_t others = t.machines.TickingCount();  // the idle machine
  EXPECT_FALSE(online->NeedsTick()) << "a terminal at rest lets the pump rest";
  online->OnPartAnswer("a\r");
  EXPECT_FALSE(online->NeedsTick()) << "shown at once";
  online->OnPartAnswer("b\r");
  EXPECT_TRUE(online->NeedsTick()) << "held back within 50 ms";
  EXPECT_EQ(t.machines.TickingCount(), others + 1);
  online->OnAnswer("c\r", "");
  EXPECT_FALSE(online->NeedsTick());
  EXPECT_EQ(t.machines.TickingCount(), others);
}

TEST_F(OnlineTest, SilenceShowsTheNoticeAndAnErrorLineOnlyALineBreak) {
  auto& kdv = t.Kdv();
  kdv.Reply("PR", {});
  Type("PR");
  EXPECT_EQ(terminal.shown.back(), (Shown{CMachineOnline::kTimeoutNotice, false}));

  terminal.shown.clear();
  kdv.Reply("PR", {"E12:Value out of range"});
  Type("PR");
  EXPECT_EQ(terminal.All(), "E12:Value out of range\r\n\r\n");
  EXPECT_EQ(terminal.shown.back(), (Shown{"\r\n", false}));
  EXPECT_TRUE(online->Messages().empty());

  terminal.shown.clear();
  kdv.Reply("PR", {});
  Type("PR");
  EXPECT_EQ(terminal.All(), CMachineOnline::kTimeoutNotice) << "the error was forgotten";
}

TEST_F(OnlineTest, AnErrorLineArrivingFastStillComesBeforeItsLineBreak) {
  t.Kdv().Reply("PR", {"E12:Value out of range"});
  // Restarts the 50 ms window, so the error line can arrive while output is being held back.
  online->OnPartAnswer("x\r");  // a flush just now
  Type("PR");
  EXPECT_EQ(terminal.All(), "x\r\nE12:Value out of range\r\n\r\n");
}

TEST_F(OnlineTest, ABinaryAnswerIsShownAsAHexDumpWithItsByteSum) {
  t.h.clock.Advance(100);
  std::vector<std::uint8_t> block(20);
  // The cast wraps at i = 16, giving F0 to FF and then 00 to 03. The sum is 16 * 240 + 120 + 6 =
  // 3966; kept in eight bits it would be 126.
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(0xF0 + i);
  online->OnBinaryData(block);
  const unsigned sum = std::accumulate(block.begin(), block.end(), 0u);
  EXPECT_EQ(sum, 3966u) << "no wrap-around at 255";
  EXPECT_EQ(terminal.All(),
            "F0 F1 F2 F3 F4 F5 F6 F7 | F8 F9 FA FB FC FD FE FF \r\n"
            "00 01 02 03  (QV32: CHS=3966)\r\n");
}

TEST_F(OnlineTest, AnUploadFromATQx3xControllerArrivesAsADump) {
  auto& tqx = t.Tqx();
  // The bytes add up to 0 + 3 + 16 + 32 + 48 = 99, the sum expected at the end of the dump.
  tqx.SetProgramImage({0x00, 0x03, 0x10, 0x20, 0x30});
  Type("RX31=32800");
  Type("RX32=5");
  terminal.shown.clear();
  t.h.clock.Advance(100);
  ASSERT_TRUE(online->Send("MR1=4"));
  ASSERT_TRUE(t.RunUntil([&] { return terminal.All().find("CHS=") != std::string::npos; }));
  EXPECT_NE(terminal.All().find("00 03 10 20 30  (QV32: CHS=99)\r\n"), std::string::npos) << terminal.All();
}

}  // namespace
