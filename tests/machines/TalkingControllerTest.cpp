// A controller that keeps talking after a time-out, as a running program's
// output does: the commands after it still go out, within a bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "link/CQuietLine.h"
#include "tests/machines/OperationTestKit.h"

namespace {

using linktest::RecordingRequester;

struct Chatter {
  const char* name;
  std::uint64_t everyMs;
};

void PrintTo(const Chatter& c, std::ostream* os) { *os << c.name; }

class TalkingControllerTest : public ::testing::TestWithParam<Chatter> {
protected:
  TalkingControllerTest() : kdv(t.Kdv()) {
    kdv.Store().Set("TDIR", std::nullopt, "2");
    kdv.ChatterFrom("MO", GetParam().everyMs);
    t.afterTick = [this] {
      if (haltAt == 0 && !t.Wire().empty() && t.Wire().back() == "H") haltAt = t.Now();
    };
  }

  // The first command gets no answer of its own; the output begins.
  void TimeOut() {
    ASSERT_TRUE(t.Bus()->SendCommand(0, "MO", &first));
    ASSERT_TRUE(t.RunUntil([&] { return !first.events.empty(); }, 2000));
    ASSERT_EQ(first.events, std::vector<std::string>{"timeout:MO"});
    timedOut = t.Now();
  }
  bool StatusWindowShows(const std::string& line) const {
    const auto& shown = t.h.frame.output;
    return std::find(shown.begin(), shown.end(), line + "\r") != shown.end();
  }

  // Before the harness: the bus tells them of dropped commands when it goes.
  RecordingRequester first, halt, read;
  optest::OperationHarness t;
  sim::SimKdv2x& kdv;
  std::uint64_t timedOut = 0;
  std::uint64_t haltAt = 0;
};

TEST_P(TalkingControllerTest, HaltAndAReadGoOutWithinTheBoundAndGetTheirAnswers) {
  TimeOut();
  ASSERT_TRUE(t.Bus()->Halt(0, &halt));
  ASSERT_TRUE(t.Bus()->SendCommand(0, "TDIR", &read));
  ASSERT_TRUE(t.RunUntil([&] { return !read.events.empty(); }, 2000)) << "the read never went out";
  ASSERT_NE(haltAt, 0u);
  EXPECT_LE(haltAt - timedOut, CQuietLine::BoundMs(9600) + 2);
  EXPECT_EQ(halt.events, std::vector<std::string>{"answer:OK\r|OK\r"});
  EXPECT_EQ(read.events, std::vector<std::string>{"answer:TDIR=2\r|2\r"});
  // What the program says goes where lines nobody asked for go.
  ASSERT_TRUE(t.RunUntil([&] { return StatusWindowShows("OUT=3"); }, 1000));
  EXPECT_TRUE(StatusWindowShows("OUT=1"));
}

TEST_P(TalkingControllerTest, FindControllersStarts) {
  TimeOut();
  t.Bus()->RequestRescan(false, true);
  ASSERT_TRUE(t.RunUntil([&] { return t.Bus()->IsScanning(); }, 2000)) << "the scan never started";
  EXPECT_LE(t.Now() - timedOut, CQuietLine::BoundMs(9600) + 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, TalkingControllerTest,
                         ::testing::Values(Chatter{"every_5_ms", 5}, Chatter{"every_10_ms", 10},
                                           Chatter{"every_100_ms", 100}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
