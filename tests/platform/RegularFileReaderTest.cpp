/*
 * Puts ordinary and odd files on disk and checks how the reader answers a whole read, a head read
 * and a check. Each call returns a result, and the reader then holds the bytes and the reason that
 * the tests compare. The odd cases come from a shared table, one test per entry; the ordinary ones
 * share a fixture that supplies their folder.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/RegularFileReader.h"
#include "tests/support/OddFiles.h"

namespace {

using platform::RegularFileReader;
using testing_support::OddFile;
using Result = RegularFileReader::Result;

class OddFileRead : public ::testing::TestWithParam<OddFile> {};

// None of these is read, and none holds the reader: a pipe without a
// writer would block an open that waits.
TEST_P(OddFileRead, IsRefusedWithItsReasonAndNothingRead) {
  const OddFile& c = GetParam();
  testing_support::OddFileFolder folder(c.legend);
  const testing_support::fs::path path = folder / "odd.qvd";
  c.make(path);
  RegularFileReader reader;
  // All three start at kRead, the value ruled out below, so a callback that never ran would fail
  // the test.
  Result whole = Result::kRead;
  Result head = Result::kRead;
  Result check = Result::kRead;
  testing_support::AsCaseUser(c, [&] {
    whole = reader.Read(path.string());
    // The head and the check use readers of their own, so the reason and bytes compared below
    // still belong to the whole read.
    head = RegularFileReader().ReadHead(path.string(), 10);
    check = RegularFileReader().Check(path.string());
  });
  EXPECT_NE(whole, Result::kRead);
  EXPECT_NE(head, Result::kRead);
  EXPECT_NE(check, Result::kRead);
  EXPECT_EQ(reader.Reason(), c.reason);
  EXPECT_TRUE(reader.Bytes().empty());
}

INSTANTIATE_TEST_SUITE_P(RegularFileReader, OddFileRead, ::testing::ValuesIn(testing_support::OddFiles()),
                         [](const auto& info) { return std::string(info.param.legend); });

class RegularFileReaderTest : public ::testing::Test {
protected:
  testing_support::OddFileFolder folder{"regular"};
};

TEST_F(RegularFileReaderTest, ReadsAFileWholeAlsoThroughALink) {
  // The length 8 is given because the text holds a NUL, where a plain C string would end.
  const std::string bytes = std::string("MA 1\r\n\0\xFF", 8) + std::string(200000, 'x');
  testing_support::Put(folder / "a.qvd", bytes);
  testing_support::fs::create_symlink(folder / "a.qvd", folder / "link.qvd");
  RegularFileReader reader;
  ASSERT_EQ(reader.Read((folder / "link.qvd").string()), Result::kRead);
  EXPECT_EQ(reader.Bytes(), bytes);
  EXPECT_EQ(reader.Reason(), "");
  EXPECT_EQ(reader.Check((folder / "link.qvd").string()), Result::kRead);
  EXPECT_TRUE(reader.Bytes().empty()) << "a check reads nothing";
}

TEST_F(RegularFileReaderTest, AFileLargerThanAllowedIsNotRead) {
  testing_support::Put(folder / "big.dat", std::string(101, 'x'));
  RegularFileReader reader;
  // The limit is inclusive: 101 bytes are refused at 100 and read at 101, by the same reader after
  // its refusal.
  EXPECT_EQ(reader.Read((folder / "big.dat").string(), 100), Result::kTooLarge);
  EXPECT_TRUE(reader.Bytes().empty());
  EXPECT_EQ(reader.Read((folder / "big.dat").string(), 101), Result::kRead);
}

TEST_F(RegularFileReaderTest, TheHeadIsAtMostTheCountAsked) {
  testing_support::Put(folder / "a.set", "[KDV20]\r\nNAME=Axis 1\r\n");
  RegularFileReader reader;
  // Nine bytes are the seven of [KDV20] plus CR and LF, so the line end must arrive untranslated.
  ASSERT_EQ(reader.ReadHead((folder / "a.set").string(), 9), Result::kRead);
  EXPECT_EQ(reader.Bytes(), "[KDV20]\r\n");
}

TEST_F(RegularFileReaderTest, AMissingFileSaysSo) {
  RegularFileReader reader;
  EXPECT_EQ(reader.Read((folder / "none.set").string()), Result::kCannotOpen);
  EXPECT_EQ(reader.Reason(), "No such file or directory.");
  EXPECT_EQ(reader.Check((folder / "none.set").string()), Result::kCannotOpen);
}

}  // namespace
