#include "tests/sim/SimChecksum.h"

#include <gtest/gtest.h>

namespace sim {
namespace {

TEST(SimTestChecksum, DigitsOfTheByteSum) {
  EXPECT_EQ(WithChecksum("!"), "!21");
  EXPECT_EQ(WithChecksum("EXIT"), "EXIT3A");
  EXPECT_EQ(WithChecksum("Y"), "Y59");
  EXPECT_EQ(WithChecksum("12MO=2"), "12MO=26E");  // sum 0x16E wraps
  EXPECT_EQ(ChecksumDigits(""), "00");
  EXPECT_EQ(ChecksumDigits("\xFF"), "FF");  // bytes count unsigned
}

TEST(SimTestChecksum, Validity) {
  EXPECT_TRUE(HasValidChecksum("!21"));
  EXPECT_TRUE(HasValidChecksum("00"));  // empty body
  EXPECT_FALSE(HasValidChecksum("!22"));
  EXPECT_FALSE(HasValidChecksum("EXIT3a"));  // digits are upper case
  EXPECT_FALSE(HasValidChecksum("!"));
  EXPECT_FALSE(HasValidChecksum(""));
}

}  // namespace
}  // namespace sim
