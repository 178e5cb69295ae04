/*
 * Checks the format model from the bottom up: the parity bit, then single bytes, then whole lines
 * in both directions. The byte and line cases sit in tables whose legends are traced on failure,
 * so a new case needs only a new row.
 */
#include "tests/sim/SimWire.h"

#include <gtest/gtest.h>

namespace sim {
namespace {

using enum LineFormat;

TEST(SimTestWire, OddParityBitMakesTheCountOdd) {
  EXPECT_EQ(OddParityBit(0x00), 1);
  EXPECT_EQ(OddParityBit(0x21), 1);  // '!': two ones
  EXPECT_EQ(OddParityBit(0x43), 0);  // 'C': three ones
  EXPECT_EQ(OddParityBit(0x7F), 0);
}

struct ByteCase {
  const char* legend;
  std::uint8_t sent;
  LineFormat sender;
  LineFormat receiver;
  WireByte expected;
};

// The rows turn on two data values: 0x41 has two ones and needs parity bit 1, 0x43 has three and
// needs 0. 0xC1 and 0xC3 are the same data with bit 7 set. CR, 0x0D, has three ones, so its parity
// bit is 0 and it looks the same in both formats.
const ByteCase kByteCases[] = {
    {"8N1 both sides passes the eighth bit", 0xA1, k8N1, k8N1, {0xA1, false}},
    {"7O1 both sides carries seven bits", 0xC1, k7O1, k7O1, {0x41, false}},
    {"7O1 to 8N1: even data gains bit 7", 0x41, k7O1, k8N1, {0xC1, false}},
    {"7O1 to 8N1: odd data arrives clean", 0x43, k7O1, k8N1, {0x43, false}},
    {"7O1 to 8N1: the sender's bit 7 is not sent", 0xC3, k7O1, k8N1, {0x43, false}},
    {"8N1 to 7O1: even data without bit 7 is a parity error", 0x41, k8N1, k7O1, {0x41, true}},
    {"8N1 to 7O1: even data with bit 7 is good parity", 0xC1, k8N1, k7O1, {0x41, false}},
    {"8N1 to 7O1: odd data without bit 7 is good parity", 0x43, k8N1, k7O1, {0x43, false}},
    {"8N1 to 7O1: odd data with bit 7 is a parity error", 0xC3, k8N1, k7O1, {0x43, true}},
    {"CR passes 7O1 to 8N1", '\r', k7O1, k8N1, {'\r', false}},
    {"CR passes 8N1 to 7O1", '\r', k8N1, k7O1, {'\r', false}},
};

TEST(SimTestWire, CarryByteTable) {
  for (const ByteCase& c : kByteCases) {
    SCOPED_TRACE(c.legend);
    const WireByte got = CarryByte(c.sent, c.sender, c.receiver);
    EXPECT_EQ(got.value, c.expected.value);
    EXPECT_EQ(got.parityError, c.expected.parityError);
  }
}

struct LineCase {
  const char* legend;
  std::string sent;
  LineFormat qv;
  LineFormat controller;
  std::optional<std::string> heard;
};

// The probe 0xA1 is "!" with bit 7 set, which is its correct odd parity, so a 7O1 controller hears
// "!" while an 8N1 one drops the line. A plain "!" lacks that bit and fails the parity check.
const LineCase kLineCases[] = {
    {"same format", "MO=2\r", k8N1, k8N1, "MO=2\r"},
    {"8N1 controller drops a line with a high byte", "\xA1\r", k8N1, k8N1, std::nullopt},
    {"7O1 controller hears the silence probe as !", "\xA1\r", k8N1, k7O1, "!\r"},
    {"7O1 controller hears a plain ! as a parity error", "!\r", k8N1, k7O1, std::nullopt},
    {"bare CR passes 8N1 to 7O1", "\r", k8N1, k7O1, "\r"},
    {"bare CR passes 7O1 to 8N1", "\r", k7O1, k8N1, "\r"},
    {"8N1 controller drops a 7O1 byte that gains bit 7", "A\r", k7O1, k8N1, std::nullopt},
    {"8N1 controller hears odd 7O1 bytes clean", "C\r", k7O1, k8N1, "C\r"},
};

TEST(SimTestWire, CarryToControllerTable) {
  for (const LineCase& c : kLineCases) {
    SCOPED_TRACE(c.legend);
    EXPECT_EQ(CarryToController(c.sent, c.qv, c.controller), c.heard);
  }
}

TEST(SimTestWire, CarryToQvGarblesOnlyOnMismatch) {
  // Only "M", 0x4D, has an even number of ones and gains bit 7, becoming 0xCD; the other
  // characters have odd counts and pass unchanged.
  EXPECT_EQ(CarryToQv("MO=2\r", k7O1, k8N1), "\xCDO=2\r");
  // The 7O1 side keeps the low seven bits, so 0xE6 becomes 0x66.
  EXPECT_EQ(CarryToQv("\xE6\r", k8N1, k7O1), "\x66\r");
  EXPECT_EQ(CarryToQv("\xE6\r", k8N1, k8N1), "\xE6\r");
}

}  // namespace
}  // namespace sim
