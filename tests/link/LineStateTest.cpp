// However a transfer ends, the line is nobody's afterwards: the block, the raw bytes and the
// awaited answer are all forgotten, and the next command goes out whole and is answered.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "link/CLineState.h"
#include "link/CTQx3xController.h"
#include "platform/Files.h"
#include "tests/link/LinkTestKit.h"

namespace {

using linktest::LinkHarness;
using linktest::RecordingRequester;

// The table's steps reach into the fixture, so its parts are public.
class LineStateTest : public ::testing::Test {
public:
  LineStateTest() {
    platform::SetProgramFolder(QV_BUILD_PROGRAM_DIR);
    sim.Reply("RX32=", {"OK"});
    sim.Reply("MO", {"MO=1"});
    sim.Reply("RS", {});
    sim.Reply("CB22=10", {});
    sim.Reply("MR1=4", {"ab"});  // three bytes of a four-byte block
    h.line.Attach(sim);
    h.MakeBus();
    h.bus->AddController(std::make_unique<CTQx3xController>(0, false, h.bus.get(), &h.idle, "TQN31"));
  }
  ~LineStateTest() override { platform::SetProgramFolder(""); }

  bool Send(const std::string& text, RecordingRequester& who) {
    const std::size_t before = who.events.size();
    if (!h.bus->SendCommand(0, text, &who)) return false;
    return h.RunUntil([&] { return who.events.size() > before && !h.bus->IsBusy(); }, 5000);
  }
  CLineState& Line() { return h.bus->Line(); }

  RecordingRequester op, after;
  sim::SimController sim{0};
  LinkHarness h;
};

struct State {
  const char* name;
  CLineState::Phase phase;
  std::function<void(LineStateTest&)> reach;
  std::function<void(LineStateTest&)> answer;  // the controller's answer, and what goes before it
};

struct End {
  const char* name;
  std::function<void(LineStateTest&, const State&)> now;
  std::function<void(LineStateTest&)> back;  // the line open again in its settings
};

// The simulated controller knows no program bytes: a CR ends the line it takes them into,
// so none of them leads the next command.
constexpr char kRawByte = '\r';

bool Told(const RecordingRequester& r, const std::string& kind) {
  return std::any_of(r.events.begin(), r.events.end(), [&](const std::string& e) { return e.rfind(kind, 0) == 0; });
}

void Reopen(LinkHarness& h, int baud) { ASSERT_TRUE(h.bus->ChangePortSettings(1, baud, 3, 0, 0)); }

const State kStates[] = {
    {"Awaiting", CLineState::Phase::Awaiting,
     [](LineStateTest& t) { ASSERT_TRUE(t.h.bus->SendCommand(0, "RS", &t.op)); },
     [](LineStateTest& t) { t.h.line.Inject("RS=5\r"); }},
    {"ReceivingABlock", CLineState::Phase::ReceivingBlock,
     [](LineStateTest& t) {
       ASSERT_TRUE(t.h.bus->SendCommand(0, "RX32=4", &t.op));
       ASSERT_TRUE(t.h.bus->SendCommand(0, "MR1=4", &t.op));
       ASSERT_TRUE(t.h.RunUntil([&] { return t.Line().BlockBytesLeft() == 1; }));
     },
     [](LineStateTest& t) { t.h.line.Inject("cOK\r"); }},
    {"SendingRaw", CLineState::Phase::SendingRaw,
     [](LineStateTest& t) {
       ASSERT_TRUE(t.h.bus->SendCommand(0, "RX32=3", &t.op));
       ASSERT_TRUE(t.h.RunUntil([&] { return !t.h.bus->IsBusy(); }));
       ASSERT_TRUE(t.h.bus->SendCommand(0, "CB22=10", &t.op));
       ASSERT_TRUE(t.h.bus->QueueByte(0, kRawByte, &t.op));
     },
     // The answer may come before the bytes: the controller counts them still.
     [](LineStateTest& t) {
       t.h.line.Inject("Y\r");
       ASSERT_TRUE(t.h.RunUntil([&] { return !t.h.bus->Line().IsCommandOutstanding(); }));
       EXPECT_TRUE(t.h.bus->IsBinaryMode());
       const std::size_t heard = t.h.line.Received().size();
       for (int i = 0; i < 2; ++i) ASSERT_TRUE(t.h.bus->QueueByte(0, kRawByte, &t.op));
       ASSERT_TRUE(t.h.RunUntil([&] { return t.h.line.Received().size() == heard + 2; }));
     }},
    {"Settling", CLineState::Phase::Settling,
     [](LineStateTest& t) {
       ASSERT_TRUE(t.h.bus->SendCommand(0, "RS", &t.op));
       ASSERT_TRUE(t.h.RunUntil([&] { return !t.op.events.empty(); }, 5000));
     },
     [](LineStateTest& t) { t.h.line.Inject("RS=5\r"); }},
};

const End kEnds[] = {
    {"TheAnswer",
     [](LineStateTest& t, const State& s) {
       const std::size_t heard = t.op.events.size() + t.h.idle.events.size();
       s.answer(t);
       ASSERT_TRUE(t.h.RunUntil([&] { return t.op.events.size() + t.h.idle.events.size() > heard; }));
     },
     [](LineStateTest&) {}},
    {"ATimeOut",
     [](LineStateTest& t, const State&) { ASSERT_TRUE(t.h.RunUntil([&] { return Told(t.op, "timeout:"); }, 30000)); },
     [](LineStateTest&) {}},
    {"Close", [](LineStateTest& t, const State&) { t.h.bus->ClosePort(); },
     [](LineStateTest& t) { Reopen(t.h, 0); }},
    {"Loss",
     [](LineStateTest& t, const State&) {
       t.h.line.Hangup();
       t.h.bus->CheckLine();
     },
     [](LineStateTest& t) {
       t.h.line.Replug();
       ::setenv("QV_COM1", t.h.line.SlavePath().c_str(), 1);
       Reopen(t.h, 0);
     }},
    {"ReOpen", [](LineStateTest& t, const State&) { Reopen(t.h, 19200); }, [](LineStateTest& t) { Reopen(t.h, 9600); }},
    {"TheOperationGone", [](LineStateTest& t, const State&) { t.h.bus->ForgetMachine(&t.op); },
     [](LineStateTest&) {}},
};

class LineStateEnds : public LineStateTest,
                      public ::testing::WithParamInterface<std::tuple<const State*, const End*>> {};

TEST_P(LineStateEnds, LeaveTheLineIdleAndTheNextCommandWholeAndAnswered) {
  const State& state = *std::get<0>(GetParam());
  const End& end = *std::get<1>(GetParam());
  state.reach(*this);
  ASSERT_EQ(Line().Now(), state.phase);
  end.now(*this, state);
  EXPECT_FALSE(h.bus->IsBinaryMode()) << "no raw byte goes out after it";
  end.back(*this);
  ASSERT_TRUE(h.RunUntil([&] { return Line().IsIdle(); }, 30000)) << "every way out passes idle";
  EXPECT_FALSE(Line().IsReceivingBlock());
  h.line.ClearReceived();
  ASSERT_TRUE(Send("MO", after));
  EXPECT_EQ(h.line.Received(), std::vector<std::string>{"MO"});
  EXPECT_EQ(after.events.back(), "answer:MO=1\r|1\r");
  EXPECT_TRUE(Line().IsIdle());
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<const State*, const End*>>& info) {
  return std::string(std::get<0>(info.param)->name) + "_" + std::get<1>(info.param)->name;
}

INSTANTIATE_TEST_SUITE_P(StatesTimesEnds, LineStateEnds,
                         ::testing::Combine(::testing::Values(&kStates[0], &kStates[1], &kStates[2], &kStates[3]),
                                            ::testing::Values(&kEnds[0], &kEnds[1], &kEnds[2], &kEnds[3], &kEnds[4],
                                                              &kEnds[5])),
                         CaseName);

// The count a download was announced with belongs to that download: once it is cut, a later
// upload without a count of its own takes its answer as a line, not as a block.
TEST_F(LineStateTest, ACutDownloadLeavesNoCountForTheNextUpload) {
  sim.Reply("MR1=4", {"MR1=4"});
  ASSERT_TRUE(h.bus->SendCommand(0, "RX32=3", &op));
  ASSERT_TRUE(h.RunUntil([&] { return !h.bus->IsBusy(); }));
  ASSERT_TRUE(h.bus->SendCommand(0, "CB22=10", &op));
  ASSERT_TRUE(h.bus->QueueByte(0, kRawByte, &op));
  h.bus->ForgetMachine(&op);
  ASSERT_TRUE(h.RunUntil([&] { return Line().IsIdle(); }, 30000));
  ASSERT_TRUE(Send("MR1=4", after));
  EXPECT_EQ(after.events.back(), "answer:MR1=4\r|4\r");
}

}  // namespace
