/*
 * Checks what operations share through their base class: ticks, locks, collected error texts,
 * aborting of children and what happens when one is deleted at an awkward moment. A scripted
 * operation writes its answers, time-outs and deletion to a journal, and tests compare that
 * journal with the exact order they expect. Some tests call the list's Tick directly, others pump
 * the harness, which ticks the list after a poll, and the lifetime tests use operations with no
 * bus at all. The idle machine is covered too, with the lines and binary blocks it shows and logs.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "machines/CMachine.h"
#include "machines/CMachineIdle.h"
#include "machines/CMachineList.h"
#include "tests/link/LinkTestKit.h"

namespace {

using linktest::FakeController;
using linktest::LinkHarness;

// An operation whose steps the test writes as lambdas.
class ScriptedMachine : public CMachine {
public:
  ScriptedMachine(CControllerBus* bus, std::uint8_t address, std::vector<std::string>& journal,
                  std::string name)
      : CMachine(bus, address), journal_(journal), name_(std::move(name)) {}
  // Deletion is journalled as well, so the journal must outlive every operation that refers to it.
  ~ScriptedMachine() override { journal_.push_back(name_ + " deleted"); }

  // Does nothing: the tests make the bus calls themselves and pass the operation as the requester.
  void Start() override {}
  void OnAnswer(const std::string& answer, const std::string&) override {
    journal_.push_back(name_ + " answer " + answer);
    if (onAnswer) onAnswer();
  }
  bool OnPartAnswer(const std::string&) override { return false; }
  void OnTimeout(const std::string& command) override {
    journal_.push_back(name_ + " timeout " + command);
    if (onTimeout) onTimeout();
  }
  // The count is raised before the hook, because the hook may delete this object; nothing of it is
  // used afterwards. The answer and time-out handlers keep the same order.
  void OnTick() override {
    ++ticks;
    if (onTick) onTick();
  }
  using CMachine::Bus;

  int ticks = 0;
  std::function<void()> onTick, onAnswer, onTimeout;

private:
  std::vector<std::string>& journal_;
  std::string name_;
};

class MachineFrameworkTest : public ::testing::Test {
protected:
  // The bus is made with the list and the idle machine, and the idle machine is attached and
  // started after that, so it is already live when a test begins.
  MachineFrameworkTest() : machines(&h.frame), idle(&h.frame) {
    h.MakeBus(&machines, &idle);
    idle.AttachToBus(h.bus.get());
    idle.Start();
    h.afterPoll = [this] { machines.Tick(); };
  }
  ScriptedMachine* Make(const std::string& name, std::uint8_t address = 0) {
    // The list deletes operations that are still alive when it goes, so a test need not delete
    // them all.
    return new ScriptedMachine(h.bus.get(), address, journal, name);
  }
  // A driver whose controller never answers.
  void SilentControllerAt(std::uint8_t address) {
    // The simulator on the line takes the commands without a reply, while the driver added at the
    // same address lets the bus send them.
    sims.push_back(std::make_unique<sim::SimController>(address));
    sims.back()->SetSilent(true);
    h.line.Attach(*sims.back());
    h.AddFake(address);
  }

  // Declared first so that it is destroyed last: the list's destructor can still delete
  // operations, and they write here.
  std::vector<std::string> journal;
  LinkHarness h;
  CMachineList machines;
  CMachineIdle idle;
  // Held by pointer, so a controller attached to the line stays at its address when the vector
  // grows.
  std::vector<std::unique_ptr<sim::SimController>> sims;
};

TEST_F(MachineFrameworkTest, AnOperationThatDeletesItselfInItsTickIsNotTickedAgain) {
  ScriptedMachine* op = Make("op");
  // Measured and not assumed to be 1, since the idle machine counts as well.
  const std::size_t live = machines.LiveCount();
  op->onTick = [op] { delete op; };
  machines.Tick();
  EXPECT_EQ(journal, std::vector<std::string>{"op deleted"});
  EXPECT_EQ(machines.LiveCount(), live - 1);
  // Further ticks would call into freed memory if the list still held the entry.
  machines.Tick();
  machines.Tick();
  EXPECT_EQ(journal.size(), 1u);
}

TEST_F(MachineFrameworkTest, AnOperationMadeDuringATickFirstTicksOnTheNext) {
  ScriptedMachine* parent = Make("parent");
  ScriptedMachine* child = nullptr;
  parent->onTick = [&] {
    if (!child) child = Make("child");
  };
  machines.Tick();
  ASSERT_NE(child, nullptr);
  // The child joins the list while the list is being walked, and must not be reached by that same
  // walk. After the second tick the counts are 1 for the child and 2 for the parent.
  EXPECT_EQ(child->ticks, 0);
  machines.Tick();
  EXPECT_EQ(child->ticks, 1);
  EXPECT_EQ(parent->ticks, 2);
}

TEST_F(MachineFrameworkTest, ErrorRepliesAreCollectedAndReleaseTheLock) {
  sims.push_back(std::make_unique<sim::SimController>(3));
  sims.back()->ErrorOnce(17, "bad value");
  sims.back()->Reply("PR", {"PR=1"});
  h.line.Attach(*sims.back());
  h.AddFake(3);
  ScriptedMachine* op = Make("op", 3);
  ScriptedMachine* other = Make("other", 3);
  ASSERT_TRUE(h.bus->Lock(3, op));
  ASSERT_TRUE(h.bus->SendCommand(3, "MO=5", op));
  EXPECT_FALSE(h.bus->SendCommand(3, "PR", other)) << "locked by op";
  // Waits for the collected text, which shows that the error reply has been handled. Nobody calls
  // Unlock, so the next send succeeds because the error itself gave up the lock.
  ASSERT_TRUE(h.RunUntil([&] { return !op->Messages().empty(); }));
  EXPECT_TRUE(h.bus->SendCommand(3, "PR", other)) << "the error released the lock";
  ASSERT_TRUE(h.RunUntil([&] { return journal.size() >= 2; }));

  sims.back()->WarningOnce(2, "careful");
  ASSERT_TRUE(h.bus->SendCommand(3, "PR", op));
  ASSERT_TRUE(h.RunUntil([&] { return journal.size() >= 3; }));
  // The heading names the command that first met trouble. The warning came with the later "PR" and
  // is added below without a heading of its own.
  EXPECT_EQ(op->Messages(),
            "'MO=5' resulted in the following:\r\n"
            "Error: 'E17:bad value'\r\n"
            "Warning: 'W2:careful'\r\n");
  delete op;
  delete other;
}

TEST_F(MachineFrameworkTest, DestroyedOperationsLetGoOfTheirController) {
  SilentControllerAt(0);
  ScriptedMachine* op = Make("op");
  ASSERT_TRUE(h.bus->Lock(0, op));
  ASSERT_TRUE(h.bus->SendCommand(0, "MO", op));
  ASSERT_TRUE(h.bus->SendCommand(0, "PR", op));
  // The operation goes while it holds the lock and has two commands outstanding. Its destruction
  // must withdraw both and release the lock, or the journal would show a time-out and the next
  // Lock() would fail.
  delete op;
  h.RunFor(300);
  EXPECT_EQ(journal, std::vector<std::string>{"op deleted"}) << "no call reaches a deleted operation";
  ScriptedMachine* next = Make("next");
  EXPECT_TRUE(h.bus->Lock(0, next));
  delete next;
}

TEST_F(MachineFrameworkTest, AnOperationDestroyedDuringAScanHearsNothingOfItsSavedCommands) {
  SilentControllerAt(0);
  ScriptedMachine* op = Make("op");
  ASSERT_TRUE(h.bus->SendCommand(0, "MO", op));
  ASSERT_TRUE(h.bus->SendCommand(0, "PR", op));
  h.bus->RequestRescan(false, true);
  // By now "MO" has timed out, which is the one time-out in the expected journal. "PR" is still
  // waiting when the scan begins.
  ASSERT_TRUE(h.RunUntil([&] { return h.bus->IsScanning(); }));
  delete op;  // as a window closes while the scan holds its queue
  ASSERT_TRUE(h.RunUntil([&] { return !h.bus->IsScanning(); }, 10000));
  // Leaves time after the scan for a saved command to be sent again and time out, which would show
  // up in the journal.
  h.RunFor(1000);
  EXPECT_EQ(journal, (std::vector<std::string>{"op timeout MO", "op deleted"}));
  EXPECT_EQ(h.bus->FindController(0), nullptr) << "nothing was sent again for it";
}

TEST_F(MachineFrameworkTest, ALockIsReleasedWhereverTheOperationNowPoints) {
  // As a terminal follows the current address, or a send follows a new ADDR.
  sims.push_back(std::make_unique<sim::SimController>(3));
  sims.back()->ErrorOnce(17, "bad value");
  h.line.Attach(*sims.back());
  h.AddFake(3);
  h.AddFake(5);
  ScriptedMachine* other = Make("other", 3);

  ScriptedMachine* deleted = Make("deleted", 3);
  ASSERT_TRUE(h.bus->Lock(3, deleted));
  // The lock was taken at 3 but the operation now points at 5. A release that went by the current
  // address would leave 3 locked for good.
  deleted->SetAddress(5);
  delete deleted;
  EXPECT_TRUE(h.bus->Lock(3, other)) << "released by its destruction";
  // Frees 3 again, so that the second case can take the lock.
  ASSERT_TRUE(h.bus->Unlock(3, other));

  ScriptedMachine* refused = Make("refused", 3);
  ASSERT_TRUE(h.bus->Lock(3, refused));
  ASSERT_TRUE(h.bus->SendCommand(3, "MO=5", refused));
  // Changed while "MO=5" is still unanswered, so the error comes from 3 for an operation that now
  // points at 5.
  refused->SetAddress(5);
  ASSERT_TRUE(h.RunUntil([&] { return !refused->Messages().empty(); }));
  EXPECT_TRUE(h.bus->Lock(3, other)) << "released by the error reply";
  delete refused;
  delete other;
}

TEST_F(MachineFrameworkTest, LinesNobodyAskedForReachTheStatusWindowAndTheLog) {
  h.line.Inject("Y=3\r");
  h.RunFor(3);
  EXPECT_EQ(h.frame.output, std::vector<std::string>{"Y=3\r"});
  // The window gets the raw carriage return, while the log shows it as the two characters \r and
  // then ends its own line with CR LF.
  EXPECT_NE(h.log.Read().find("Passed to MachineIdle: 'Y=3\\r'\r\n"), std::string::npos);
}

TEST(MachineIdle, ItsLineIsWrittenEvenWhenTheLogCouldNotBeStarted) {
  LinkHarness h;
  // The process id keeps test runs going on at the same time out of each other's folder.
  const std::string folder = testing::TempDir() + "/qv_late_log_" + std::to_string(::getpid());
  ::setenv("QV_LOG", (folder + "/QV32.log").c_str(), 1);
  CMachineIdle idle(&h.frame);
  h.frame.ctrlHeld = true;
  h.MakeBus(nullptr, &idle);  // the log cannot be created: its folder is missing
  EXPECT_TRUE(h.questions.Saw("Logging disabled..."));
  // The folder appears only after the bus has given up its log, so the idle machine must open the
  // file itself when the line arrives.
  std::filesystem::create_directories(folder);
  h.line.Inject("late\r");
  h.RunFor(3);
  std::ifstream file(folder + "/QV32.log", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Passed to MachineIdle: 'late\\r'\r\n"), std::string::npos);
  EXPECT_EQ(text.find("Recv:"), std::string::npos) << "the port's own lines stay off";
  // The bus goes before its log folder is removed.
  h.bus.reset();
  std::filesystem::remove_all(folder);
}

TEST_F(MachineFrameworkTest, IdleShowsBinaryBlocksAsHexRows) {
  std::vector<std::uint8_t> block(17);
  // The values run from F0 to FF, and the 17th, 0x100, is cut to 00. This fills one row of 16,
  // with a bar after the eighth byte, and leaves one byte for a second row.
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i + 0xF0);
  idle.OnBinaryData(block);
  ASSERT_EQ(h.frame.output.size(), 1u);
  EXPECT_EQ(h.frame.output[0],
            "F0 F1 F2 F3 F4 F5 F6 F7 | F8 F9 FA FB FC FD FE FF \r00 \r");
}

TEST(MachineList, DeletingTheListDeletesEachOperationOnce) {
  std::vector<std::string> journal;
  LinkHarness h;
  auto list = std::make_unique<CMachineList>(&h.frame);
  h.MakeBus(list.get());
  struct Parent : ScriptedMachine {
    using ScriptedMachine::ScriptedMachine;
    ScriptedMachine* child = nullptr;
    // Runs while the list is deleting its operations, so the list must notice that the child has
    // gone and not delete it a second time.
    ~Parent() override { delete child; }
  };
  auto* child = new ScriptedMachine(h.bus.get(), 0, journal, "child");
  auto* parent = new Parent(h.bus.get(), 0, journal, "parent");  // ahead of the child in the list
  parent->child = child;
  list.reset();
  // The parent's destructor deletes the child before its own base part goes.
  EXPECT_EQ(journal, (std::vector<std::string>{"child deleted", "parent deleted"}));
}

}  // namespace

namespace {

// A child reports to its parent and may end at once when it is aborted.
class AbortableChild : public ScriptedMachine {
public:
  // There is no bus here; ReportTo() is what ties the child to its parent, so an abort can reach
  // it. The journal and name are kept again because those of the base class are private.
  AbortableChild(CMachine* parent, std::vector<std::string>& journal, std::string name, bool endsAtOnce)
      : ScriptedMachine(nullptr, 0, journal, name), journal_(journal), name_(std::move(name)), endsAtOnce_(endsAtOnce) {
    ReportTo(parent);
  }
  void OnAbort() override {
    journal_.push_back(name_ + " aborted");
    // Last step, as no member may be used after it.
    if (endsAtOnce_) delete this;
  }

private:
  std::vector<std::string>& journal_;
  std::string name_;
  bool endsAtOnce_;
};

}  // namespace

TEST(MachineLifetimes, AbortReachesEveryChildOnceEvenWhenTheyEndInside) {
  std::vector<std::string> journal;
  ScriptedMachine parent(nullptr, 0, journal, "parent");
  auto* first = new AbortableChild(&parent, journal, "first", true);
  auto* second = new AbortableChild(&parent, journal, "second", false);
  auto* grandchild = new AbortableChild(second, journal, "grandchild", true);
  (void)first;
  (void)grandchild;
  // First leaves the parent's children while they are being walked, and second must still get its
  // turn. Second hears the abort before its own grandchild does. The parent is a plain scripted
  // machine and writes no entry.
  parent.Abort();
  EXPECT_EQ(journal, (std::vector<std::string>{"first aborted", "first deleted", "second aborted", "grandchild aborted",
                                               "grandchild deleted"}));
  // Second did not end on the abort and has no list to delete it.
  delete second;
}

TEST(MachineLifetimes, AGuardedReferenceReadsEmptyOnceItsOperationHasGone) {
  std::vector<std::string> journal;
  auto* machine = new ScriptedMachine(nullptr, 0, journal, "kept");
  const CGuarded<CMachine> kept(machine);
  const CGuarded<CMachine> none;
  EXPECT_EQ(kept.get(), machine);
  EXPECT_FALSE(none);
  delete machine;
  // The reference is const and was not touched, so it was the operation's destruction that emptied
  // it.
  EXPECT_FALSE(kept) << "gone";
  EXPECT_EQ(kept.get(), nullptr);
}

namespace {

// Refuses every answer; its error handling may end it.
class RefusingMachine : public ScriptedMachine {
public:
  RefusingMachine(std::vector<std::string>& journal, bool endsOnError)
      : ScriptedMachine(nullptr, 0, journal, "refusing"), journal_(journal), endsOnError_(endsOnError) {}
  // The base handling comes first and the deletion last, since neither the base class nor the
  // journal can be used once the object has gone.
  void OnError(int code, const std::string& answerLine, const std::string& command) override {
    ScriptedMachine::OnError(code, answerLine, command);
    journal_.push_back("error " + answerLine);
    if (endsOnError_) delete this;
  }
  // Fixes the command to "MO", the name that the time-out entry then shows.
  void Refuse(const std::string& answer) { RefuseAnswer(answer, "MO"); }

private:
  std::vector<std::string>& journal_;
  bool endsOnError_;
};

struct RefusalCase {
  // Used as the test's name suffix, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  bool endsOnError;
  std::vector<std::string> journal;
};

class RefusedAnswer : public ::testing::TestWithParam<RefusalCase> {};

// When the operation survives its error handler, the refusal goes on to OnTimeout() with the
// command. When the handler deletes it, RefuseAnswer() must notice that before it makes the second
// call.
TEST_P(RefusedAnswer, GoesOnAsATimeOutOnlyWhileTheOperationStands) {
  const RefusalCase& c = GetParam();
  std::vector<std::string> journal;
  auto* machine = new RefusingMachine(journal, c.endsOnError);
  machine->Refuse("MO=x");
  // In the other case the operation has already deleted itself.
  if (!c.endsOnError) delete machine;
  EXPECT_EQ(journal, c.journal);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, RefusedAnswer,
    ::testing::Values(RefusalCase{"GoesOn", false, {"error MO=x", "refusing timeout MO", "refusing deleted"}},
                      RefusalCase{"EndsOnItsError", true, {"error MO=x", "refusing deleted"}}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

}  // namespace
