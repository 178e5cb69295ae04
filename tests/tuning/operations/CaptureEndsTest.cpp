/*
 * Drives a profile capture on a simulated controller to one of five ends and checks what is left
 * behind. The fixture sets the controller's canned answers; the test opens the operation, waits
 * for position polling, starts the capture and strikes from the harness's tick hook. The recording
 * windows write into one WindowRecord, which the waiting conditions and the checks both read. The
 * later steps bring the line back, read a parameter and capture again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "machines/CGuarded.h"
#include "tests/machines/OperationTestKit.h"
#include "tests/machines/TransferEnds.h"
#include "tests/tuning/operations/ProfileWindowsKit.h"
#include "tuning/operations/CMachineProfile.h"

namespace {

using namespace profiletest;

// A capture ends each way it can while its samples come in: once it has ended no
// sample is counted for it nor "ARM" asked again, a read through the bus is answered,
// a second capture delivers its samples, and the controller keeps its program.
using optest::End;

constexpr int kSamples = 100;
using optest::kLineLostSaid;
const char* const kTimeOut = "Profile received timeout after:\r\nARM";

struct Row {
  const char* name;
  End end;
  std::vector<std::string> says;  // every message, in order; one ending in '*' is matched as a start
};
// GoogleTest finds this by argument-dependent lookup and prints a failing row by its name instead
// of its bytes.
void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

// Three lines make one sample: sample 2 gives "20", "-2" and "102". ARM=0 closes the answer;
// without it the capture runs into its time-out.
std::vector<std::string> ArmAnswer(int samples, bool withStatus = true) {
  std::vector<std::string> lines;
  for (int i = 0; i < samples; ++i) {
    lines.push_back(std::to_string(10 * i));
    lines.push_back(std::to_string(-i));
    lines.push_back(std::to_string(100 + i));
  }
  if (withStatus) lines.push_back("ARM=0");
  return lines;
}

class CaptureEnds : public ::testing::TestWithParam<Row> {
protected:
  CaptureEnds() : kdv(o.Kdv()) {
    // A paced line spreads the ARM answer over many ticks, so the test can act while part of the
    // samples is still to come.
    o.h.line.PaceAt(9600);
    kdv.Store().Set("AC", std::nullopt, "5000");
    kdv.Store().Set("VM", std::nullopt, "300");
    kdv.Store().Set("PR", std::nullopt, "4000");
    kdv.SetProgram(program);
    kdv.Reply("LOAD", {"LOAD=3"});
    kdv.Reply("LOAD=", {"OK"});
    kdv.Reply("AP", {"AP=1234"});
    kdv.Reply("SCAN=", {"OK"});
    kdv.Reply("ARM", ArmAnswer(kSamples));
  }

  CMachineProfile* Open() {
    auto* op = new CMachineProfile(o.Bus(), 0, windows);
    op->Start();
    return op;
  }
  // Waits for two positions more than at the call: with 3 recorded it returns at 5, so one already
  // on its way is not enough.
  bool Polling() {
    const std::size_t seen = record.positions.size();
    return o.RunUntil([&] { return record.positions.size() > seen + 1; });
  }
  void Capture(CMachineProfile* op) { op->SetScanParameters(1000, true, kSamples, 2.0, 100, 2000, 1.0, 12); }
  long Asked(const std::string& line) { return std::count(o.Wire().begin(), o.Wire().end(), line); }


  const std::vector<std::string> program{"MA=100", "WT=50", "JP0"};
  // The order matters: windows refers to record and kdv is bound from o, and on destruction the
  // harness goes before the windows its operations may still use.
  WindowRecord record;
  RecordingWindows windows{record};
  optest::OperationHarness o;
  sim::SimKdv2x& kdv;
};

TEST_P(CaptureEnds, NothingFollowsAndTheLineAndAnotherCaptureServe) {
  const Row& row = GetParam();
  if (row.end == End::TimeOut) kdv.Reply("ARM", ArmAnswer(kSamples, false));
  CMachineProfile* op = Open();
  const CGuarded<CMachineProfile> kept(op);
  ASSERT_TRUE(Polling());
  o.h.line.ClearReceived();
  bool struck = false;
  o.afterTick = [&] {
    // The flag is set before the strike, so ticks that run inside it or after it cannot strike
    // twice.
    if (struck || !kept || record.receiving.size() < 30) return;
    struck = true;
    optest::Strike(o, row.end, [&] { delete kept.get(); });
  };
  Capture(op);
  ASSERT_TRUE(o.RunUntil(
      [&] {
        // The operation may survive its capture, so idle controls also count as an end; captures
        // and the sent ARM keep the idle state before the capture from passing for it.
        return record.ended || (record.captures > 0 && record.commandsEnabled && record.scanBusy == 0 && Asked("ARM"));
      },
      60000));
  // The hook holds references to locals of this body and must not outlive them.
  o.afterTick = nullptr;
  EXPECT_EQ(struck, true) << "the capture was seen amid its samples";

  const std::size_t counted = record.receiving.size();
  o.h.RunFor(1500);
  EXPECT_EQ(record.receiving.size(), counted) << "no sample is counted after it";
  EXPECT_EQ(Asked("ARM"), 1);
  EXPECT_FALSE(record.progressAlive && record.progressShown);
  EXPECT_EQ(record.blocks.size(), row.end == End::Answer ? 1u : 0u);
  optest::ExpectSaidInOrder(o.h.questions.Texts(), row.says);

  optest::BringBack(o, row.end);
  kdv.Reply("ARM", ArmAnswer(kSamples));
  linktest::RecordingRequester read;
  ASSERT_TRUE(o.RunUntil([&] { return o.Bus()->SendCommand(0, "PR", &read); }, 5000));
  ASSERT_TRUE(o.RunUntil([&] { return !read.events.empty(); }, 5000));
  EXPECT_EQ(read.events, std::vector<std::string>{"answer:PR=4000\r|4000\r"});

  // An operation that survived is used again; the guard is empty once it was deleted.
  CMachineProfile* again = kept ? kept.get() : Open();
  ASSERT_TRUE(Polling());
  const std::size_t said = o.h.questions.Texts().size();
  Capture(again);
  // The answered row still holds its first block, so it waits for two.
  ASSERT_TRUE(o.RunUntil([&] { return record.blocks.size() == (row.end == End::Answer ? 2u : 1u); }, 30000));
  EXPECT_EQ(record.blocks.back().m_nSampleCount, kSamples);
  EXPECT_EQ(record.blocks.back().m_anGraph1[kSamples - 1], 10 * (kSamples - 1));
  EXPECT_EQ(o.h.questions.Texts().size(), said);
  EXPECT_EQ(kdv.Program(), program) << "a capture leaves the controller's program";
  // The first end may have set this already; cleared, it shows the end that Abort brings.
  record.ended = false;
  again->Abort();
  EXPECT_TRUE(o.RunUntil([&] { return record.ended; }));
}

INSTANTIATE_TEST_SUITE_P(Rows, CaptureEnds,
                         ::testing::Values(Row{"CaptureAnswer", End::Answer, {}},
                                           Row{"CaptureTimeOut", End::TimeOut, {kTimeOut}},
                                           Row{"CaptureLineLost", End::LineLost, {kLineLostSaid, kTimeOut}},
                                           Row{"CapturePortReopened", End::PortReopened, {kTimeOut}},
                                           Row{"CaptureOperationDeleted", End::OperationDeleted, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
