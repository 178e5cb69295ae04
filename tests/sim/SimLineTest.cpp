#include "tests/sim/SimLine.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/IClock.h"
#include "tests/sim/QvPort.h"
#include "tests/support/TestClock.h"

namespace sim {
namespace {

using namespace std::chrono_literals;

class SimTestLine : public ::testing::Test {
protected:
  SimTestLine() : port(line.SlavePath()) {
    port.Configure(B9600, LineFormat::k8N1);
    single.Reply("PROGSTAT", {"PROGSTAT=0"});
  }

  testing_support::TestClock clock;
  SimLine line;
  QvPort port;
  SimController single;
};

TEST_F(SimTestLine, RoundTripThroughThePty) {
  ASSERT_TRUE(port.IsOpen());
  line.Attach(single);
  port.Write("PROGSTAT\r");
  EXPECT_EQ(port.Reply(line), "PROGSTAT=0\r");
  EXPECT_EQ(line.Received(), std::vector<std::string>{"PROGSTAT"});
  EXPECT_EQ(single.Count("PROGSTAT"), 1);
}

TEST_F(SimTestLine, RepliesAreWaitingForQvWhenServiceReturns) {
  line.Attach(single);
  for (int i = 0; i < 50; ++i) {
    SCOPED_TRACE(i);
    port.Write("PROGSTAT\r");
    line.Service();
    EXPECT_EQ(port.Waiting(), 11);
    EXPECT_EQ(port.ReadNow(), "PROGSTAT=0\r");
  }
}

TEST_F(SimTestLine, PartialLinesWaitForTheirCr) {
  line.Attach(single);
  port.Write("PROG");
  EXPECT_EQ(port.Quiet(line), "");
  port.Write("STAT\rPROGSTAT\r");
  EXPECT_EQ(port.Reply(line, 2), "PROGSTAT=0\rPROGSTAT=0\r");
  EXPECT_EQ(line.Received(), (std::vector<std::string>{"PROGSTAT", "PROGSTAT"}));
}

TEST_F(SimTestLine, SeesTheFormatAndBaudQvSets) {
  EXPECT_EQ(line.QvFormat(), LineFormat::k8N1);
  EXPECT_EQ(line.QvBaud(), 9600);
  port.Configure(B19200, LineFormat::k7O1);
  EXPECT_EQ(line.QvFormat(), LineFormat::k7O1);
  EXPECT_EQ(line.QvBaud(), 19200);
}

TEST_F(SimTestLine, SharedLineRoutesByAddress) {
  SimController one(1), two(2);
  one.Reply("PROGSTAT", {"ONE"});
  two.Reply("PROGSTAT", {"TWO"});
  line.Attach(single);
  line.Attach(one);
  line.Attach(two);
  port.Write("2PROGSTAT\r");
  EXPECT_EQ(port.Reply(line), "TWO\r");
  port.Write("PROGSTAT\r");
  EXPECT_EQ(port.Reply(line), "PROGSTAT=0\r");
  EXPECT_EQ(one.Count("PROGSTAT"), 0);
  EXPECT_EQ(two.Count("PROGSTAT"), 1);
  EXPECT_EQ(single.Count("PROGSTAT"), 1);
}

TEST_F(SimTestLine, LateReplyIsWrittenWhenTheTestClockGetsThere) {
  single.SetLate(300);
  line.Attach(single);
  port.Write("PROGSTAT\r");
  EXPECT_EQ(port.Quiet(line), "");
  clock.Advance(299);
  EXPECT_EQ(port.Quiet(line), "");
  clock.Advance(1);
  EXPECT_EQ(port.Reply(line), "PROGSTAT=0\r");
}

TEST_F(SimTestLine, SlaveSurvivesCloseAndReopen) {
  line.Attach(single);
  port.Configure(B19200, LineFormat::k7O1);
  single.SetFormat(LineFormat::k7O1);
  single.SetBaud(19200);
  port.Close();
  port.Open(line.SlavePath());
  ASSERT_TRUE(port.IsOpen());
  EXPECT_EQ(line.QvFormat(), LineFormat::k7O1);
  EXPECT_EQ(line.QvBaud(), 19200);
  port.Write("PROGSTAT\r");
  EXPECT_EQ(port.Reply(line), "PROGSTAT=0\r");
}

// Tests run side by side: a port that opens a gone line's path again must not find a
// pseudo-terminal another line took in the meantime.
TEST_F(SimTestLine, AGoneLinesPathLeadsNowhereUntilItIsBack) {
  const std::string gone = line.SlavePath();
  port.Close();
  line.Hangup();
  SimLine other;
  EXPECT_NE(other.SlavePath(), gone) << "its number is kept from other lines";
  port.Open(gone);
  EXPECT_FALSE(port.IsOpen());
  line.Replug();
  EXPECT_NE(line.SlavePath(), gone);
  port.Open(line.SlavePath());
  EXPECT_TRUE(port.IsOpen());
}

TEST_F(SimTestLine, FormatMismatchGarblesTheWayAWireDoes) {
  single.SetFormat(LineFormat::k7O1);
  single.Reply("", {"MO=2"});
  line.Attach(single);
  port.Write("PROGSTAT\r");  // 'P' carries no parity bit: the controller ignores it
  EXPECT_EQ(port.Quiet(line), "");
  port.Write("\r");
  EXPECT_EQ(port.Reply(line), "\xCDO=2\r");  // the eighth bit tells QV to toggle
  EXPECT_EQ(single.Commands(), std::vector<std::string>{""});
}

TEST_F(SimTestLine, SevenBitQvLosesTheEighthBit) {
  single.Reply("X", {"\xE6"});
  line.Attach(single);
  port.Configure(B9600, LineFormat::k7O1);
  port.Write("X\r");
  EXPECT_EQ(port.Reply(line), "\x66\r");
}

TEST_F(SimTestLine, BaudMismatchCarriesNothing) {
  single.SetBaud(19200);
  line.Attach(single);
  port.Write("PROGSTAT\r");
  EXPECT_EQ(port.Quiet(line), "");
  EXPECT_EQ(single.Count("PROGSTAT"), 0);
}

// Told to change baud, the controller answers at the old rate and then listens at the new.
class BaudChanger : public SimController {
protected:
  std::vector<std::string> Answer(const std::string& command) override {
    if (command != "BAUD=19200") return SimController::Answer(command);
    SetBaud(19200);
    return {"OK"};
  }
};

TEST_F(SimTestLine, ControllerChangesBaudWhenTold) {
  BaudChanger changer;
  changer.Reply("PROGSTAT", {"PROGSTAT=0"});
  line.Attach(changer);
  port.Write("BAUD=19200\r");
  EXPECT_EQ(port.Reply(line), "OK\r");
  port.Write("PROGSTAT\r");
  EXPECT_EQ(port.Quiet(line), "");
  port.Configure(B19200, LineFormat::k8N1);
  port.Write("PROGSTAT\r");
  EXPECT_EQ(port.Reply(line), "PROGSTAT=0\r");
}

TEST_F(SimTestLine, LineWrittenAfterAReopenIsHeardInTheNewSettings) {
  single.SetFormat(LineFormat::k7O1);
  single.SetBaud(19200);
  line.Attach(single);
  line.Service();
  port.Configure(B19200, LineFormat::k7O1);
  port.Write("PROGSTAT\r");
  EXPECT_EQ(port.Reply(line), "PROGSTAT=0\r");
}

// At 9600 baud a byte takes 1.04 ms: the command's 9 bytes are over after 9.4 ms, and the
// answer's 11 follow one by one, the last over after 20.8 ms.
TEST_F(SimTestLine, APacedLineCarriesAByteAtATimeAtItsBaud) {
  line.PaceAt(9600);
  line.Attach(single);
  port.Write("PROGSTAT\r");
  std::string got;
  std::vector<int> arrivals;  // ms after the write, a byte each
  for (int ms = 0; ms <= 30; ++ms) {
    line.Service();
    if (ms == 9) {
      EXPECT_EQ(single.Count("PROGSTAT"), 0) << "the command is still on the wire";
    }
    const std::string now = port.ReadNow();
    EXPECT_LE(now.size(), 1u) << "at " << ms << " ms";
    for (const char c : now) {
      got += c;
      arrivals.push_back(ms);
    }
    clock.Advance(1);
  }
  EXPECT_EQ(got, "PROGSTAT=0\r");
  ASSERT_EQ(arrivals.size(), 11u);
  EXPECT_EQ(arrivals.front(), 11);
  EXPECT_EQ(arrivals.back(), 21);
  EXPECT_EQ(line.BytesRead() + line.BytesWritten(), 20u);
  EXPECT_DOUBLE_EQ(line.WireMs(20), 20 * 10000.0 / 9600);
}

// One way at a time: an answer waits until the wire is free of what QV wrote meanwhile.
TEST_F(SimTestLine, APacedAnswerWaitsForTheWire) {
  line.PaceAt(9600);
  line.Attach(single);
  port.Write("PROGSTAT\rPROGSTAT\r");
  std::string got;
  int first = -1;
  for (int ms = 0; ms <= 50; ++ms) {
    line.Service();
    const std::string now = port.ReadNow();
    if (first < 0 && !now.empty()) first = ms;
    got += now;
    clock.Advance(1);
  }
  EXPECT_EQ(got, "PROGSTAT=0\rPROGSTAT=0\r");
  EXPECT_EQ(first, 20) << "after both commands' 18 bytes";
}

// QV switches its port as soon as its switch command is written; the command is still on the
// wire then, and the controller hears it in the settings it went out in.
TEST_F(SimTestLine, APacedLineIsHeardInTheSettingsItWasWrittenIn) {
  line.PaceAt(9600);
  single.SetFormat(LineFormat::k7O1);
  line.Attach(single);
  port.Configure(B9600, LineFormat::k7O1);
  line.Service();
  port.Write("PROGSTAT\r");
  line.Service();
  port.Configure(B9600, LineFormat::k8N1);
  for (int ms = 0; ms <= 12; ++ms) {
    line.Service();
    clock.Advance(1);
  }
  EXPECT_EQ(single.Count("PROGSTAT"), 1);
}

// Ms after the write at which each byte of the answer to PROGSTAT is readable.
std::vector<int> StrayArrivals(const SimLine::Strays& strays) {
  SimLine line;
  QvPort port(line.SlavePath());
  port.Configure(B9600, LineFormat::k8N1);
  SimController controller;
  controller.Reply("PROGSTAT", {"PROGSTAT=0"});
  line.PaceAt(9600, strays);
  line.Attach(controller);
  port.Write("PROGSTAT\r");
  std::vector<int> arrivals;
  for (int ms = 0; ms <= 40; ++ms) {
    line.Service();
    for (std::size_t n = port.ReadNow().size(); n > 0; --n) arrivals.push_back(ms);
    platform::Clock().SleepMs(1);
  }
  return arrivals;
}

// The command is over after 9.4 ms. The controllers answer on a clock of their own: with
// its ticks 0.5 ms past the test clock's the answer starts at 9.5 ms and is readable from
// 11 ms to 21 ms; on the test clock's ticks it starts at 10 ms, a tick later. Jitter
// stretches each byte by up to its share of 1.04 ms.
TEST_F(SimTestLine, AStrayLineIsLateByNoMoreThanItsJitterAndPhase) {
  struct Case {
    const char* legend;
    SimLine::Strays strays;
    int first;
    int lastAtMost;
  };
  const Case cases[] = {
      {"half a ms past the ticks", {0, 0.5, 1}, 11, 21},
      {"on the ticks", {0, 0, 1}, 12, 22},
      {"jitter", {0.3, 0.5, 7}, 11, 25},
      {"jitter on the ticks", {0.3, 0, 7}, 12, 26},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.legend);
    const std::vector<int> arrivals = StrayArrivals(c.strays);
    ASSERT_EQ(arrivals.size(), 11u);
    EXPECT_EQ(arrivals.front(), c.first);
    EXPECT_LE(arrivals.back(), c.lastAtMost);
    EXPECT_GE(arrivals.back(), c.first + 10) << "no byte faster than the baud";
    EXPECT_EQ(StrayArrivals(c.strays), arrivals) << "the seed draws the same jitter";
  }
}

// A controller that waits to answer does not hold the wire meanwhile: another's unasked
// line goes out in the gap.
TEST_F(SimTestLine, AWaitingAnswerLeavesTheWireFreeMeanwhile) {
  SimController late;
  late.Reply("PROGSTAT", {"PROGSTAT=0"});
  late.SetLate(30);
  SimController other(1);
  line.PaceAt(9600);
  line.Attach(late);
  line.Attach(other);
  port.Write("PROGSTAT\r");
  std::string got;
  for (int ms = 0; ms <= 60; ++ms) {
    if (ms == 12) other.SayNow("P=1");
    line.Service();
    got += port.ReadNow();
    clock.Advance(1);
  }
  EXPECT_EQ(got, "P=1\rPROGSTAT=0\r");
}

TEST_F(SimTestLine, InjectWritesRawBytesAtOnce) {
  const std::string raw("\0AB\xA1\r", 5);
  line.Inject(raw);
  EXPECT_EQ(port.Reply(line), raw);
}

}  // namespace
}  // namespace sim
