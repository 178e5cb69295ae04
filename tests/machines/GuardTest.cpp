/*
 * Runs the guard, halt, trace and single-command operations against a simulated controller, then
 * checks the commands that reached the line and the questions and notices the user got. A test
 * scripts replies and expected questions first, because both are consumed while the harness is
 * pumped. It then creates an operation on the heap, starts it and pumps until the operation has
 * ended itself. The trace operation differs: it lives on the test's stack and is pumped until it
 * reports that it has stopped. Machines get their ticks through the harness's hook after a poll,
 * so time-driven steps need that pumping too.
 */
#include <gtest/gtest.h>

#include "link/CKdv2xController.h"
#include "machines/CControllerLineView.h"
#include "machines/CMachineCheckPositionMode.h"
#include "machines/CMachineCheckProgStat.h"
#include "machines/CMachineHalt.h"
#include "machines/CMachineIdle.h"
#include "machines/CMachineDetectController.h"
#include "machines/CMachineList.h"
#include "machines/CMachineSingleCommand.h"
#include "machines/CMachineStarter.h"
#include "machines/CMachineTrace.h"
#include "machines/CParmAnswer.h"
#include "platform/Files.h"
#include "tests/link/LinkTestKit.h"
#include "tests/sim/SimKdv2x.h"

namespace {

using linktest::LinkHarness;
using platform::Answer;

// Logs callbacks in the order they come. Tests compare the whole list, so an extra step, progress
// report or second ending fails them as surely as a missing one.
class RecordingAnswer : public CParmAnswer {
public:
  void OnDone() override { events.push_back("done"); }
  void OnProgress(unsigned n) override { events.push_back("progress " + std::to_string(n)); }
  void AddStep() override { events.push_back("step"); }
  void OnFailed() override { events.push_back("failed"); }
  std::vector<std::string> events;
};

class RecordingView : public CControllerLineView {
public:
  void HighlightControllerLine(int line, bool dropLineMap) override {
    lines.push_back(line);
    // Checked on every highlight, so any test that uses this view also fails if an operation asks
    // for the line map to be dropped.
    EXPECT_FALSE(dropLineMap);
  }
  std::vector<int> lines;
};

// Started when the position-mode guard lets it; counts starts and deletion.
class Wrapped : public CMachine {
public:
  Wrapped(CControllerBus* bus, int& starts, int& deletions) : CMachine(bus, 0), starts_(starts), deletions_(deletions) {}
  ~Wrapped() override { ++deletions_; }
  // Deletes itself as a started operation does, so a deletion count of 1 is right whether it ran
  // or was refused; 2 would mean that the guard deleted it again. The counters are references to
  // the test's locals, which therefore outlive it.
  void Start() override {
    ++starts_;
    delete this;
  }
  void OnAnswer(const std::string&, const std::string&) override {}
  bool OnPartAnswer(const std::string&) override { return false; }
  void OnTimeout(const std::string&) override {}

private:
  int& starts_;
  int& deletions_;
};

class GuardTest : public ::testing::Test {
protected:
  // The bus needs the list and the idle machine when it is made, and the idle machine can be
  // attached only once the bus exists. The driver for address 0 is added by hand, so these tests
  // need no scan.
  GuardTest() : machines(&h.frame), idle(&h.frame) {
    platform::SetProgramFolder(QV_BUILD_PROGRAM_DIR);
    h.MakeBus(&machines, &idle);
    h.bus->SetOperationStarter(&starter);
    idle.AttachToBus(h.bus.get());
    h.afterPoll = [this] { machines.Tick(); };
    controller.Reply("", {"OK"});
    h.line.Attach(controller);
    h.bus->AddController(std::make_unique<CKdv2xController>(0, false, h.bus.get(), &idle, "KDV20P"));
  }
  ~GuardTest() override { platform::SetProgramFolder(""); }
  // The one machine left alive is the idle one, which stays for the whole test. Waiting for the
  // bus as well covers commands still under way after their operation has gone. The result is
  // false when the time limit runs out first.
  bool Settled() {
    return h.RunUntil([&] { return machines.LiveCount() == 1 && !h.bus->IsBusy(); }, 5000);
  }
  // Compares whole lines, so "MO" does not count "MO=2" and "H" does not count other commands that
  // contain the letter.
  int Count(const std::string& text) const {
    int n = 0;
    for (const auto& line : h.line.Received()) n += line == text;
    return n;
  }

  RecordingAnswer answer;
  RecordingView view;
  // Members are destroyed in reverse order: the starter, idle machine and list go while the
  // harness and its bus still exist, and the controller outlives the line it is attached to.
  sim::SimController controller{0};
  LinkHarness h;
  CMachineList machines;
  CMachineIdle idle;
  CMachineStarter starter;
};

// Starts the detection at its address and counts what it hears back.
class ProbingParent : public CMachine {
public:
  ProbingParent(CControllerBus* bus, int& heard) : CMachine(bus, 0), heard_(heard) {}
  void Start() override { (new CMachineDetectController(Bus(), GetAddress(), this, true))->Start(); }
  // Answers and time-outs raise the same counter, so zero means that neither kind of call arrived.
  void OnAnswer(const std::string&, const std::string&) override { ++heard_; }
  bool OnPartAnswer(const std::string&) override { return false; }
  void OnTimeout(const std::string&) override { ++heard_; }

private:
  int& heard_;
};

TEST_F(GuardTest, AnOperationThatEndsBeforeItsDetectionAnswersHearsNothingOfIt) {
  int heard = 0;
  auto* parent = new ProbingParent(h.bus.get(), heard);
  parent->Start();
  // The detection is still waiting for its answer here. It has to finish by itself without calling
  // the deleted parent, and Settled() then shows that it has gone as well.
  delete parent;
  ASSERT_TRUE(Settled());
  EXPECT_EQ(heard, 0);
}

TEST_F(GuardTest, ProgramStateZeroGoesOnWithoutAQuestion) {
  controller.Reply("PROGSTAT", {"PROGSTAT=0"});
  (new CMachineCheckProgStat(h.bus.get(), 0, &answer))->Start();
  ASSERT_TRUE(Settled());
  EXPECT_EQ(answer.events, std::vector<std::string>{"done"});
  EXPECT_EQ(Count("H"), 0);
}

TEST_F(GuardTest, ARunningProgramIsHaltedWhenTheUserAgrees) {
  controller.Reply("PROGSTAT", {"PROGSTAT=1"});
  controller.Reply("H", {"OK"});
  h.questions.Expect("Parameter setup requires the program to be stopped", Answer::Ok);
  (new CMachineCheckProgStat(h.bus.get(), 0, &answer))->Start();
  ASSERT_TRUE(Settled());
  // The path is PROGSTAT=1, the question, Ok, one "H", its OK and then done.
  EXPECT_EQ(answer.events, std::vector<std::string>{"done"});
  EXPECT_EQ(Count("H"), 1);
}

TEST_F(GuardTest, ARunningProgramLeftRunningFailsTheGuard) {
  controller.Reply("PROGSTAT", {"PROGSTAT=1"});
  h.questions.Expect("Parameter setup requires the program to be stopped", Answer::Cancel);
  (new CMachineCheckProgStat(h.bus.get(), 0, &answer))->Start();
  ASSERT_TRUE(Settled());
  EXPECT_EQ(answer.events, std::vector<std::string>{"failed"});
  EXPECT_EQ(Count("H"), 0);
}

TEST_F(GuardTest, NoAnswerToTheProgramStateOffersTheHalt) {
  controller.SetSilent(true);
  // With no reply the state is unknown, so the question differs from the one for a program known
  // to run. Cancel ends in failure plus a notice.
  h.questions.Expect("Warning: Possible Running Program will be Halted", Answer::Cancel);
  (new CMachineCheckProgStat(h.bus.get(), 0, &answer))->Start();
  ASSERT_TRUE(Settled());
  EXPECT_EQ(answer.events, std::vector<std::string>{"failed"});
  EXPECT_TRUE(h.questions.Saw("Parameter Retrieval Aborted..."));
}

TEST_F(GuardTest, PositionModeIsSetWhenTheUserSaysYes) {
  int starts = 0, deletions = 0;
  controller.Reply("MO", {"MO=1"});
  controller.Reply("MO=", {"OK"});
  h.questions.Expect("Controller is not in possition mode\r\nSet controller in position mode?", Answer::Yes);
  (new CMachineCheckPositionMode(h.bus.get(), 0, new Wrapped(h.bus.get(), starts, deletions)))->Start();
  ASSERT_TRUE(Settled());
  // The mode read is 1, so Yes must send "MO=2" before the wrapped operation starts. That
  // operation deletes itself in Start(), and the guard must not touch it afterwards.
  EXPECT_EQ(Count("MO=2"), 1);
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(deletions, 1);
}

TEST_F(GuardTest, PositionModeRefusedDeletesTheWrappedOperation) {
  int starts = 0, deletions = 0;
  controller.Reply("MO", {"MO=1"});
  h.questions.Expect("Set controller in position mode?", Answer::No);
  (new CMachineCheckPositionMode(h.bus.get(), 0, new Wrapped(h.bus.get(), starts, deletions)))->Start();
  ASSERT_TRUE(Settled());
  EXPECT_EQ(Count("MO=2"), 0);
  EXPECT_EQ(starts, 0);
  // The wrapped operation was handed over to the guard and did not start, so nobody else would
  // delete it.
  EXPECT_EQ(deletions, 1);
}

TEST_F(GuardTest, AlreadyInPositionModeStartsAtOnce) {
  int starts = 0, deletions = 0;
  controller.Reply("MO", {"MO=2"});
  (new CMachineCheckPositionMode(h.bus.get(), 0, new Wrapped(h.bus.get(), starts, deletions)))->Start();
  ASSERT_TRUE(Settled());
  EXPECT_EQ(starts, 1);
}

TEST_F(GuardTest, ASingleCommandsErrorIsToldOnceWithoutATimeoutNotice) {
  controller.Reply("MO=9", {"E17:out of range"});
  auto* single = new CMachineSingleCommand(h.bus.get(), 0);
  single->SetCommand("MO", 9);
  single->Start();
  ASSERT_TRUE(Settled());
  int errors = 0;
  // Counts over all texts, since Saw() would not tell one notice from two.
  for (const auto& t : h.questions.Texts()) errors += t.find("E17:out of range") != std::string::npos;
  EXPECT_EQ(errors, 1);
  EXPECT_FALSE(h.questions.Saw("Timeout after:"));
}

TEST_F(GuardTest, ASingleCommandWithoutAnswerSaysWhichCommandTimedOut) {
  // An empty reply list means that the command is taken but no line comes back, so it runs into
  // its time-out.
  controller.Reply("SZ", {});
  auto* single = new CMachineSingleCommand(h.bus.get(), 0);
  single->SetCommand("SZ");
  single->Start();
  ASSERT_TRUE(Settled());
  EXPECT_TRUE(h.questions.Saw("Timeout after: \"SZ\""));
}

TEST_F(GuardTest, ASingleCommandRefusedAfterItsDetectionSaysSoAndEnds) {
  // The delay leaves a gap between the detection's question and its answer, in which the test can
  // take the lock.
  controller.SetLate(20);
  auto* single = new CMachineSingleCommand(h.bus.get(), 0);
  single->SetCommand("GO");
  single->Start();
  ASSERT_TRUE(h.RunUntil([&] { return !h.line.Received().empty(); }));
  linktest::RecordingRequester holder;
  ASSERT_TRUE(h.bus->Lock(0, &holder));  // taken while the detection waits for its answer
  // Waits for the operation alone and not for a free bus, as the holder still has the lock.
  ASSERT_TRUE(h.RunUntil([&] { return machines.LiveCount() == 1; }, 1000));
  EXPECT_TRUE(h.questions.Saw("Controller in use, not sent: \"GO\""));
  EXPECT_EQ(Count("GO"), 0);
  h.bus->Unlock(0, &holder);
}

TEST_F(GuardTest, DriversRunCommandsNobodyWaitsForThroughASingleCommand) {
  controller.Reply("GO", {"OK"});
  // There is no requester to hear the answer, so the driver relies on the starter that the fixture
  // gave to the bus.
  EXPECT_TRUE(h.bus->Go(0, nullptr));
  ASSERT_TRUE(Settled());
  EXPECT_EQ(Count("GO"), 1);
  EXPECT_TRUE(h.questions.Texts().empty());
}

TEST_F(GuardTest, HaltAtAnEmptyAddressOnlySaysNobodyIsThere) {
  (new CMachineHalt(h.bus.get(), 5, &view))->Start();
  ASSERT_TRUE(Settled());
  // The whole list is compared: one notice, with no time-out or error text beside it.
  EXPECT_EQ(h.questions.Texts(), std::vector<std::string>{"No controller detected at address 5"});
  EXPECT_TRUE(view.lines.empty());
}

TEST_F(GuardTest, HaltShowsTheLineWhereTheProgramStopped) {
  controller.Reply("H", {"OK"});
  controller.Reply("LINE", {"LINE=12"});
  (new CMachineHalt(h.bus.get(), 0, &view))->Start();
  ASSERT_TRUE(Settled());
  EXPECT_EQ(view.lines, std::vector<int>{12});
}

// A line number cut to 32 bits, or read from no number, would mark
// another line of the program: nothing is marked.
TEST_F(GuardTest, HaltAndTraceMarkOnlyALineNumberTakenWhole) {
  struct Case {
    const char* answer;
    // The lines the halt must mark. The trace may mark the same line several times, so for it just
    // empty or not empty is compared.
    std::vector<int> marked;
  };
  const Case cases[] = {
      {"LINE=2147483647", {2147483647}}, {"LINE=4294967308", {}}, {"LINE=-4294967284", {}}, {"LINE=", {}},
      {"LINE=end", {}},
  };
  controller.Reply("H", {"OK"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    controller.Reply("LINE", {c.answer});
    view.lines.clear();
    (new CMachineHalt(h.bus.get(), 0, &view))->Start();
    ASSERT_TRUE(Settled());
    EXPECT_EQ(view.lines, c.marked) << "halt";
    view.lines.clear();
    CMachineTrace trace(h.bus.get(), 0, &view);
    trace.Start();
    // Long enough for at least one question at 200 ms intervals.
    h.RunFor(450);
    EXPECT_FALSE(trace.IsStopped()) << "a line report, whatever its number";
    EXPECT_EQ(view.lines.empty(), c.marked.empty()) << "trace";
    trace.Abort();
    // Abort() does not stop the trace at once. It must have stopped before the object leaves
    // scope, and it must be gone before the next round's Settled() can see a single live machine.
    ASSERT_TRUE(h.RunUntil([&] { return trace.IsStopped(); }, 500));
  }
}

// A mode cut to 32 bits, or read from no number, could read as position mode.
TEST_F(GuardTest, AModeAnswerThatIsNoWholeNumberIsAnErrorReply) {
  // 4294967298 is 2^32 + 2, which would become 2, the position mode, if cut to 32 bits.
  for (const char* answer : {"MO=4294967298", "MO=pos"}) {
    SCOPED_TRACE(answer);
    int starts = 0, deletions = 0;
    controller.Reply("MO", {answer});
    (new CMachineCheckPositionMode(h.bus.get(), 0, new Wrapped(h.bus.get(), starts, deletions)))->Start();
    ASSERT_TRUE(Settled());
    EXPECT_TRUE(h.questions.Saw(std::string("'MO' resulted in the following:\r\nError: '") + answer + "'"));
    EXPECT_EQ(Count("MO=2"), 0);
    EXPECT_EQ(starts, 0);
    EXPECT_EQ(deletions, 1);
  }
}

TEST_F(GuardTest, TraceAsksEvery200msUntilAborted) {
  controller.Reply("LINE", {"LINE=3"});
  CMachineTrace trace(h.bus.get(), 0, &view);
  EXPECT_TRUE(trace.IsStopped());
  EXPECT_FALSE(trace.NeedsTick()) << "a stopped trace lets the pump rest";
  trace.Start();
  EXPECT_TRUE(trace.NeedsTick());
  h.RunFor(1050);
  const int asked = Count("LINE");
  // 1050 ms hold five full periods of 200 ms, so five questions are the most; four allows for the
  // time taken by polling and answers.
  EXPECT_GE(asked, 4);
  EXPECT_LE(asked, 5);
  EXPECT_EQ(view.lines.size(), static_cast<std::size_t>(asked));
  trace.Abort();
  ASSERT_TRUE(h.RunUntil([&] { return trace.IsStopped(); }, 500));
  EXPECT_FALSE(trace.NeedsTick());
  EXPECT_EQ(view.lines.size(), static_cast<std::size_t>(asked)) << "the last answer moves nothing";
  h.RunFor(500);
  // One more "LINE" goes out after Abort(), and its answer marks nothing. The count then stays at
  // asked + 1, so no further round follows.
  EXPECT_EQ(Count("LINE"), asked + 1);
}

TEST_F(GuardTest, TraceStopsOnAnAnswerThatIsNoLine) {
  controller.Reply("LINE", {"PRINT 5"});
  CMachineTrace trace(h.bus.get(), 0, &view);
  trace.Start();
  ASSERT_TRUE(h.RunUntil([&] { return trace.IsStopped(); }, 1000));
  // The answer is quoted with its carriage return, which is why a \r stands before the closing
  // quote. No Abort() is needed here: the trace stops by itself.
  EXPECT_TRUE(h.questions.Saw("Error: Trace at address 0 received: 'PRINT 5\r'\r\nTrace stopped"));
}

// Builds its own harness because the bus must start with a scan, which the fixture leaves out.
TEST(SingleCommand, SentDuringAScanGoesOutAfterIt) {
  platform::SetProgramFolder(QV_BUILD_PROGRAM_DIR);
  sim::SimKdv2x kdv("KDV20", 0);
  LinkHarness h;
  h.line.Attach(kdv);
  CMachineList machines(&h.frame);
  CMachineIdle idle(&h.frame);
  h.MakeBus(&machines, &idle, true);
  idle.AttachToBus(h.bus.get());
  h.afterPoll = [&] { machines.Tick(); };
  ASSERT_TRUE(h.bus->IsScanning());
  auto* single = new CMachineSingleCommand(h.bus.get(), 0);
  single->SetCommand("GO");
  single->Start();
  ASSERT_TRUE(h.RunUntil([&] { return machines.LiveCount() == 1 && !h.bus->IsScanning() && !h.bus->IsBusy(); }, 5000));
  // Exactly one: the command was neither lost in the scan nor sent again after it.
  EXPECT_EQ(kdv.Count("GO"), 1);
  EXPECT_TRUE(h.questions.Texts().empty());
  // The hook refers to the local list, which is destroyed before the harness.
  h.afterPoll = nullptr;
  platform::SetProgramFolder("");
}

}  // namespace
