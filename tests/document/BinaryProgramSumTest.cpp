/*
 * Moves whole binary programs to and from a simulated TQx3x that cuts its checksum to a chosen
 * number of bits, and checks which cuts are accepted. Each row of the case table runs as a get and
 * as a send over the same generated image: its full 32-bit sum is the calculated one, its cut sum
 * the one the controller reports. The cut has to be set before the operation is created. A
 * transfer counts as over when the live count is back to one and the bus has stopped scanning.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "document/CMachineGetProgram.h"
#include "document/CMachineSendProgram.h"
#include "tests/document/TransferTestKit.h"
#include "tests/machines/OperationTestKit.h"
#include "tests/machines/ParameterTestKit.h"

namespace {

// The count goes as two bytes: no TQx3x program is longer.
constexpr std::size_t kLargestProgram = 65535;
// The skip in the send test advances the clock by one less than this, 50 ms, so it never covers a
// whole gap by itself.
constexpr int kByteGapMs = 51;

enum class Transfer { kGet, kSend };

struct SumCase {
  const char* name;
  std::size_t size;
  unsigned sumBits;  // the width the controller cuts its "chs=" sums to
  bool taken;
};

void PrintTo(const SumCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(Transfer transfer, std::ostream* os) { *os << (transfer == Transfer::kGet ? "get" : "send"); }

// The factor 7 is odd, so the bytes pass through all 256 values before they repeat and a lost or
// shifted byte shows: index 36 gives 255, index 37 wraps to 6.
std::vector<std::uint8_t> Image(std::size_t size) {
  std::vector<std::uint8_t> image(size);
  for (std::size_t i = 0; i < size; ++i) image[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return image;
}

// The sum is kept in the type of the start value; 65,535 bytes of at most 255 stay well within 32
// bits.
std::uint32_t Sum(const std::vector<std::uint8_t>& image) {
  return std::accumulate(image.begin(), image.end(), std::uint32_t{0});
}

// Shifting a 32-bit one by 32 is undefined, so that width returns the sum uncut. Of 636,700, 16
// bits leave 46876, 17 bits 112412 and 8 bits 28.
std::string Cut(std::uint32_t sum, unsigned bits) {
  return std::to_string(bits >= 32 ? sum : sum & ((std::uint32_t{1} << bits) - 1));
}

// Past 65,535 a sum in 16 bits and one in 32 differ: a controller may send
// either, and a whole program is taken in both; a sum that is neither is refused.
class BinaryProgramSumTest : public ::testing::TestWithParam<std::tuple<Transfer, SumCase>> {
protected:
  BinaryProgramSumTest() : tq(t.Tqx()) {}

  bool Done() { return t.machines.LiveCount() == 1 && !t.Bus()->IsScanning(); }

  // Has to stand before tq: members are initialised in declaration order, and tq refers to a
  // controller this harness hands out.
  optest::OperationHarness t;
  optest::InstalledTransfers transfers;
  transfertest::RecordingWindows windows;
  transfertest::RecordingView view;
  ProgramFlowOptions options;
  sim::SimTQx3x& tq;
};

TEST_P(BinaryProgramSumTest, AWholeProgramGoesAcrossWithASumInEitherWidth) {
  const auto& [transfer, c] = GetParam();
  const std::vector<std::uint8_t> image = Image(c.size);
  const std::string received = Cut(Sum(image), c.sumBits);
  const std::string calculated = std::to_string(Sum(image));
  tq.SetSumBits(c.sumBits);
  if (transfer == Transfer::kGet) {
    tq.SetProgramImage(image);
    new CMachineGetProgram(t.Bus(), 0, &view, nullptr);
    ASSERT_TRUE(t.RunUntil([&] { return Done(); }, 300000));
    if (c.taken) {
      EXPECT_EQ(view.binarySet, 1);
      EXPECT_TRUE(view.binary == image) << "the document holds " << view.binary.size() << " bytes";
      EXPECT_FALSE(t.h.questions.Saw("Checksum"));
      return;
    }
    EXPECT_EQ(view.binarySet, 0);
    EXPECT_TRUE(t.h.questions.Saw("Checksum error during get program\r\nReceived: " + received +
                                  "\r\nCalculated: " + calculated));
    return;
  }
  // Between two bytes the controller only waits: the test clock skips the gap.
  t.afterTick = [&] {
    // With a single byte outstanding the skip stops, so the end of the block is reached at the
    // harness's own pace.
    if (tq.RawBytesWanted() > 1) t.h.clock.Advance(kByteGapMs - 1);
  };
  auto* send = new CMachineSendProgram(t.Bus(), 0, image, &view, options);
  send->Start();
  // The limit grows with the image, to 185,535 for the largest one.
  ASSERT_TRUE(t.RunUntil([&] { return Done(); }, static_cast<int>(c.size) + 120000));
  const long resets = std::count(t.Wire().begin(), t.Wire().end(), "RESET");
  if (c.taken) {
    EXPECT_TRUE(tq.ProgramImage() == image) << "the controller holds " << tq.ProgramImage().size() << " bytes";
    EXPECT_TRUE(t.h.questions.Saw("Program sent and saved in EEPROM"));
    EXPECT_FALSE(t.h.questions.Saw("Checksum"));
    EXPECT_EQ(resets, 1);
    return;
  }
  EXPECT_TRUE(t.h.questions.Saw("Checksum Error sending program:\r\nCHS=" + received + "\tExpected: " + calculated));
  EXPECT_FALSE(t.h.questions.Saw("Program sent and saved in EEPROM"));
  EXPECT_EQ(resets, 0) << "a refused program is not stored";
}

// The images sum to 1,683 (22 bytes), 101,488, 636,700, 2,803,848 and 8,355,588.
const SumCase kCases[] = {
    {"bytes22_sum16", 22, 16, true},
    {"bytes22_sum32", 22, 32, true},
    {"bytes800_sum16", 800, 16, true},
    {"bytes800_sum32", 800, 32, true},
    {"bytes5000_sum16", 5000, 16, true},
    {"bytes5000_sum32", 5000, 32, true},
    {"bytes22000_sum16", 22000, 16, true},
    {"bytes22000_sum32", 22000, 32, true},
    {"largest_sum16", kLargestProgram, 16, true},
    {"largest_sum32", kLargestProgram, 32, true},
    // Its low 16 bits are the 16-bit sum's, its whole is neither sum.
    {"bytes5000_sum17_refused", 5000, 17, false},
    {"bytes5000_sum8_refused", 5000, 8, false},
};

// Two directions by twelve rows make 24 tests. GoogleTest needs the names unique and free of
// spaces and punctuation, as in get_bytes22_sum16.
INSTANTIATE_TEST_SUITE_P(Rows, BinaryProgramSumTest,
                         ::testing::Combine(::testing::Values(Transfer::kGet, Transfer::kSend),
                                            ::testing::ValuesIn(kCases)),
                         [](const auto& info) {
                           const char* transfer = std::get<0>(info.param) == Transfer::kGet ? "get_" : "send_";
                           return transfer + std::string(std::get<1>(info.param).name);
                         });

}  // namespace
