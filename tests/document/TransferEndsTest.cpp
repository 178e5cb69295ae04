/*
 * Runs a get against a simulated controller and ends it at a chosen moment. Prepare loads the
 * controller for the row; a hook run after ticks then watches the wire record and the recorded
 * progress, and strikes once when the get is where the row wants it. The counts noted at that
 * point are compared with those after a further stretch of running. Only then are the line and the
 * controller restored, so that a plain read and a second get can follow on the same bus.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "document/CMachineGetProgram.h"
#include "machines/CGuarded.h"
#include "tests/document/TransferTestKit.h"
#include "tests/machines/OperationTestKit.h"
#include "tests/machines/ParameterTestKit.h"
#include "tests/machines/TransferEnds.h"

namespace {

// A get from the controller ends each way it can, amid what it reads: once it has
// ended nothing more is counted or written for it, the line reads answers as lines
// again, a second get brings the whole program, and the controller keeps its own.
enum class Transfer { BinaryUpload, TextListing };
using optest::End;

const char* const kNoAnswer = "Could not get program, since the controller did not respond.";
using optest::kLineLostSaid;

struct Row {
  const char* name;
  Transfer transfer;
  End end;
  std::vector<std::string> says;  // every message, in order; one ending in '*' is matched as a start
  bool beforeBlock = false;       // struck as the upload's command goes out, before any of its block
};
// gtest finds this by argument lookup and prints the row's name on failure.
void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

// Byte i is (i * 11 + 5) mod 256: 5, 16, 27, and at i = 23 it wraps from 258 to 2. Neighbours
// differ, so a lost or shifted byte shows.
std::vector<std::uint8_t> Image(std::size_t size) {
  std::vector<std::uint8_t> image(size);
  for (std::size_t i = 0; i < size; ++i) image[i] = static_cast<std::uint8_t>(i * 11 + 5);
  return image;
}

std::vector<std::string> Listing(int count) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) lines.push_back("MA=" + std::to_string(i * 100));
  return lines;
}

std::string Text(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

class TransferEnds : public ::testing::TestWithParam<Row> {
protected:
  // The sizes leave room for the cuts in Prepare, 100 of 300 bytes and 20 of 60 lines. The 300 is
  // also in the RX32 answer expected below.
  const std::vector<std::uint8_t> image = Image(300);
  const std::vector<std::string> program = Listing(60);

  // Call it before the get is made. It sets just one of tq and kdv, and the rest of the test
  // branches on which one.
  void Prepare(const Row& row) {
    t.h.line.PaceAt(9600);
    if (row.transfer == Transfer::BinaryUpload) {
      tq = &t.Tqx();
      tq->SetProgramImage(image);
      if (row.end == End::TimeOut) tq->CutUploadAfter(100);
      return;
    }
    kdv = &t.Kdv();
    kdv->SetProgram(program);
    kdv->Store().Set("AC", std::nullopt, "5000");
    if (row.end == End::TimeOut) {
      kdv->Reply("LIST", std::vector<std::string>(program.begin(), program.begin() + 20));
    }
  }

  // The program's upload asked for, none of its block in yet.
  bool BeforeBlock() {
    // The second MR1=4 on the wire marks the upload's command; an empty bar or a last value of 0
    // means no progress yet.
    return std::count(t.Wire().begin(), t.Wire().end(), "MR1=4") == 2 &&
           (windows.programBar.empty() || windows.programBar.back() == 0);
  }

  // Amid the program block, or amid the listing's lines.
  bool Amid(Transfer transfer) {
    // Five counts lie well inside both the full listing of 60 lines and the shortened one of 20.
    if (transfer == Transfer::TextListing) return windows.lineCounts.size() >= 5;
    return std::count(t.Wire().begin(), t.Wire().end(), "MR1=4") == 2 && !windows.programBar.empty() &&
           windows.programBar.back() > 0;
  }


  sim::SimFamilyController& Controller() {
    if (tq) return *tq;
    return *kdv;
  }

  optest::OperationHarness t;
  optest::InstalledTransfers transfers;
  transfertest::RecordingWindows windows;
  transfertest::RecordingView view;
  sim::SimTQx3x* tq = nullptr;
  sim::SimKdv2x* kdv = nullptr;
};

TEST_P(TransferEnds, NothingFollowsAndTheLineAndAnotherGetServe) {
  const Row& row = GetParam();
  Prepare(row);
  auto* get = new CMachineGetProgram(t.Bus(), 0, &view, nullptr);
  // The get can be gone before the hook runs again, so the hook asks this guard instead of using
  // the raw pointer.
  const CGuarded<CMachine> kept(static_cast<CMachine*>(get));
  bool struck = false;
  std::uint64_t struckAt = 0;
  std::size_t bars = 0;
  std::size_t lines = 0;
  // Strikes once at most, and notes the counts before the strike, so that progress made during it
  // counts as having followed.
  t.afterTick = [&] {
    if (struck || !kept || !(row.beforeBlock ? BeforeBlock() : Amid(row.transfer))) return;
    struck = true;
    struckAt = t.Now();
    bars = windows.programBar.size();
    lines = windows.lineCounts.size();
    optest::Strike(t, row.end, [&] { delete static_cast<CMachineGetProgram*>(kept.get()); });
  };
  ASSERT_TRUE(t.RunUntil([&] { return t.machines.LiveCount() == 1 && !t.Bus()->IsScanning(); }, 60000));
  // The hook refers to locals of this test and must not outlast them.
  t.afterTick = nullptr;
  EXPECT_TRUE(struck) << "the get was seen amid its reading";
  // A block that went with its line or opening cannot come: the get does not wait out its deadline.
  if (row.transfer == Transfer::BinaryUpload && (row.end == End::LineLost || row.end == End::PortReopened)) {
    EXPECT_LT(t.Now() - struckAt, 1000u) << "ended after " << t.Now() - struckAt << " ms";
  }

  // Whatever the controller still says of it goes by unheeded.
  const std::uint64_t written = t.Bus()->Port() ? t.Bus()->Port()->BytesSent() : 0;
  // After these two ends the get may still read on past the strike, so the counts are taken anew
  // once it is over. The other ends allow no further count from the strike on.
  if (row.end == End::Answer || row.end == End::TimeOut) {
    bars = windows.programBar.size();
    lines = windows.lineCounts.size();
  }
  t.h.RunFor(1500);
  if (t.Bus()->Port()) {
    EXPECT_EQ(t.Bus()->Port()->BytesSent(), written) << "no byte is written after it";
  }
  EXPECT_EQ(windows.programBar.size(), bars) << "nor counted";
  EXPECT_EQ(windows.lineCounts.size(), lines);
  EXPECT_EQ(windows.openProgress, 0);
  optest::ExpectSaidInOrder(t.h.questions.Texts(), row.says);
  const bool answered = row.end == End::Answer;
  // Part of a program must not reach the view: with 100 of 300 bytes in, binarySet stays 0.
  if (row.transfer == Transfer::BinaryUpload) {
    EXPECT_EQ(view.binarySet, answered ? 1 : 0);
    if (answered) {
      EXPECT_EQ(view.binary, image);
    }
  } else {
    EXPECT_EQ(view.imported, answered ? std::vector<std::string>{Text(program)} : std::vector<std::string>{});
  }

  optest::BringBack(t, row.end);
  // Lifts the limits set in Prepare, or the second get would be cut short as well.
  if (tq) tq->CutUploadAfter(image.size());
  if (kdv) kdv->ForgetReply("LIST");
  linktest::RecordingRequester read;
  ASSERT_TRUE(t.Bus()->SendCommand(0, tq ? "RX32" : "AC", &read));
  ASSERT_TRUE(t.RunUntil([&] { return !read.events.empty() && !t.Bus()->IsBusy(); }, 5000));
  EXPECT_EQ(read.events, std::vector<std::string>{tq ? "answer:RX32=300\r|300\r" : "answer:AC=5000\r|5000\r"})
      << "read as a line, not as block bytes";

  // Noted before the second get, which must add no message.
  const std::size_t said = t.h.questions.Texts().size();
  // A view of its own keeps the first get's program out of the second's result.
  transfertest::RecordingView again;
  new CMachineGetProgram(t.Bus(), 0, &again, nullptr);
  ASSERT_TRUE(t.RunUntil([&] { return t.machines.LiveCount() == 1; }, 30000));
  if (row.transfer == Transfer::BinaryUpload) {
    EXPECT_EQ(again.binary, image);
    EXPECT_EQ(tq->ProgramImage(), image) << "a get leaves the controller's program";
  } else {
    EXPECT_EQ(again.imported, std::vector<std::string>{Text(program)});
    EXPECT_EQ(kdv->Program(), program) << "a get leaves the controller's program";
  }
  EXPECT_EQ(t.h.questions.Texts().size(), said);
  EXPECT_EQ(Controller().Count("RESET"), 0);
}

using T = Transfer;
using E = End;

// A deleted get says nothing, and a lost line is reported before the missing answer. Only upload
// rows set beforeBlock, since BeforeBlock looks for the upload's command.
INSTANTIATE_TEST_SUITE_P(
    Rows, TransferEnds,
    ::testing::Values(Row{"BinaryUploadAnswer", T::BinaryUpload, E::Answer, {}},
                      Row{"BinaryUploadTimeOut", T::BinaryUpload, E::TimeOut, {kNoAnswer}},
                      Row{"BinaryUploadLineLost", T::BinaryUpload, E::LineLost, {kLineLostSaid, kNoAnswer}},
                      Row{"BinaryUploadPortReopened", T::BinaryUpload, E::PortReopened, {kNoAnswer}},
                      Row{"BinaryUploadLineLostBeforeTheBlock", T::BinaryUpload, E::LineLost,
                          {kLineLostSaid, kNoAnswer}, true},
                      Row{"BinaryUploadPortReopenedBeforeTheBlock", T::BinaryUpload, E::PortReopened, {kNoAnswer}, true},
                      Row{"BinaryUploadOperationDeleted", T::BinaryUpload, E::OperationDeleted, {}},
                      Row{"TextListingAnswer", T::TextListing, E::Answer, {}},
                      Row{"TextListingTimeOut", T::TextListing, E::TimeOut, {kNoAnswer}},
                      Row{"TextListingLineLost", T::TextListing, E::LineLost, {kLineLostSaid, kNoAnswer}},
                      Row{"TextListingPortReopened", T::TextListing, E::PortReopened, {kNoAnswer}},
                      Row{"TextListingOperationDeleted", T::TextListing, E::OperationDeleted, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
