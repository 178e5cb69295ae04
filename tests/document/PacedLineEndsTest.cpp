#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "document/CMachineGetProgram.h"
#include "document/CMachineSendProgram.h"
#include "tests/document/TransferTestKit.h"
#include "tests/machines/OperationTestKit.h"
#include "tests/machines/ParameterTestKit.h"

namespace {

// Bytes that cross one at a time at the line's baud: the LF of a CR LF may reach QV a poll
// after its CR, and a poll may fall between two bytes of a line still coming in as a
// command goes out. Whatever QV does next, the line's end stays that line's.
enum class Next { Line, Block, RawBytes };

struct Row {
  const char* end;
  int baud;
  Next next;
};

std::string Name(const Row& r) {
  static const char* const kNext[] = {"Line", "Block", "RawBytes"};
  const std::string end = r.end;
  const char* endName = end == "\r" ? "Cr" : end == "\r\n" ? "CrLf" : "LfCr";
  return endName + std::to_string(r.baud) + kNext[static_cast<int>(r.next)];
}

void PrintTo(const Row& r, std::ostream* os) { *os << Name(r); }

std::vector<std::uint8_t> Image(std::size_t size) {
  std::vector<std::uint8_t> image(size);
  for (std::size_t i = 0; i < size; ++i) image[i] = static_cast<std::uint8_t>(i * 13 + 7);
  return image;
}

// "P=" and six digits, as the controller says them unasked.
bool IsWholeUnaskedLine(std::string text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
  if (text.size() != 8 || text.rfind("P=", 0) != 0) return false;
  for (std::size_t i = 2; i < text.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  return true;
}

class PacedLineEnds : public ::testing::TestWithParam<Row> {
protected:
  void Pace(sim::SimController& controller, const Row& row) {
    controller.SetLineEnd(row.end);
    controller.SetBaud(row.baud);
    t.h.line.PaceAt(row.baud);
    ASSERT_TRUE(t.Bus()->ChangePortSettings(1, row.baud, 0, 1, 8));
  }

  bool RunUntilDone(int maxMs) {
    return t.RunUntil([&] { return t.machines.LiveCount() == 1 && !t.Bus()->IsBusy(); }, maxMs);
  }

  optest::OperationHarness t;
  optest::InstalledTransfers transfers;
  transfertest::RecordingWindows windows;
  transfertest::RecordingView view;
  ProgramFlowOptions options;
};

// Reads amid a running program's output at the wire's rate: each takes its own answer,
// and every line of the output is shown whole.
TEST_P(PacedLineEnds, TheLineEndStaysWithItsLine) {
  const Row& row = GetParam();
  const std::vector<std::uint8_t> image = Image(row.next == Next::RawBytes ? 6 : 40);
  if (row.next == Next::Line) {
    sim::SimKdv2x& kdv = t.Kdv();
    kdv.Store().Set("TDIR", std::nullopt, "2");
    Pace(kdv, row);
    // Half what the wire carries: a controller whose output fills it leaves no room for an answer.
    kdv.TalkUnasked(row.baud / 200.0);
    for (int i = 0; i < 120; ++i) {
      // At every phase against the output's bytes, some read goes out between two of them.
      t.h.RunFor(i % 5);
      linktest::RecordingRequester read;
      ASSERT_TRUE(t.Bus()->SendCommand(0, "TDIR", &read));
      ASSERT_TRUE(t.RunUntil([&] { return !read.events.empty(); }, 3000));
      ASSERT_EQ(read.events, std::vector<std::string>{"answer:TDIR=2\r|2\r"}) << "read " << i;
    }
    kdv.TalkUnasked(-1);
    ASSERT_TRUE(RunUntilDone(3000));
    ASSERT_FALSE(t.h.frame.output.empty());
    for (const std::string& shown : t.h.frame.output) EXPECT_TRUE(IsWholeUnaskedLine(shown)) << shown;
  } else if (row.next == Next::Block) {
    sim::SimTQx3x& tq = t.Tqx();
    tq.SetProgramImage(image);
    Pace(tq, row);
    new CMachineGetProgram(t.Bus(), 0, &view, nullptr);
    ASSERT_TRUE(RunUntilDone(30000));
    EXPECT_EQ(view.binary, image);
  } else {
    sim::SimTQx3x& tq = t.Tqx();
    Pace(tq, row);
    (new CMachineSendProgram(t.Bus(), 0, image, &view, options))->Start();
    ASSERT_TRUE(RunUntilDone(60000));
    EXPECT_EQ(tq.ProgramImage(), image);
    EXPECT_TRUE(t.h.questions.Saw("Program sent and saved in EEPROM"));
  }
  if (row.next != Next::RawBytes) {
    EXPECT_EQ(t.h.questions.Texts(), std::vector<std::string>{});
  }
}

std::vector<Row> Rows() {
  std::vector<Row> rows;
  for (const char* end : {"\r", "\r\n", "\n\r"}) {
    for (const int baud : {9600, 19200, 38400}) {
      for (const Next next : {Next::Line, Next::Block, Next::RawBytes}) rows.push_back(Row{end, baud, next});
    }
  }
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Rows, PacedLineEnds, ::testing::ValuesIn(Rows()),
                         [](const auto& info) { return Name(info.param); });

}  // namespace
