/*
 * Pins down the byte layout of a document file by writing contents, comparing the bytes and
 * reading them back. A file is a four-byte length, low byte first, a record of that length, an
 * eight-byte trailer and then the set text. The record holds plain text or, if it contains a zero
 * byte, a binary program whose own four-byte count follows the zero.
 */
#include <gtest/gtest.h>

#include "document/CQvdFile.h"

namespace {

// Builds strings that may contain zero bytes, at which one made from a literal would end.
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (const int v : values) out += static_cast<char>(v);
  return out;
}

TEST(QvdFile, ATextDocumentIsLaidOutAsStored) {
  CQvdFile::Content doc;
  doc.text = "MA 1\r\nMR 2\r\nJ0\r\n";
  doc.address = 7;
  doc.typeCode = 5;
  doc.setText = "[KDV20]\r\nPR=5\r\n";
  const std::string file = CQvdFile::Write(doc);
  // The three text lines are 6 + 6 + 4 = 16 bytes. In the trailer the address 7 is the third byte
  // and the type code 5 the seventh.
  EXPECT_EQ(file, Bytes({16, 0, 0, 0}) + doc.text + Bytes({0x18, 0, 7, 0, 0, 0, 5, 0}) + doc.setText);

  CQvdFile::Content back;
  ASSERT_EQ(CQvdFile::Read(file, back), CQvdFile::ReadResult::Ok);
  EXPECT_FALSE(back.binary);
  EXPECT_EQ(back.text, doc.text);
  EXPECT_EQ(back.address, 7);
  EXPECT_EQ(back.typeCode, 5);
  EXPECT_EQ(back.setText, doc.setText);
}

TEST(QvdFile, BinaryProgramsRoundTripWhateverTheirLength) {
  for (const std::size_t m : {std::size_t{200}, std::size_t{0x90}, std::size_t{0x185}, std::size_t{0}}) {
    CQvdFile::Content doc;
    doc.binary = true;
    for (std::size_t i = 0; i < m; ++i) doc.program.push_back(static_cast<std::uint8_t>(i * 7 + 1));
    doc.typeCode = 4;
    const std::string file = CQvdFile::Write(doc);
    // The casts keep bytes above 127 from turning negative. Two of the four length bytes suffice,
    // the longest record here being 71 + 389 = 460.
    const std::uint32_t n = static_cast<unsigned char>(file[0]) | static_cast<unsigned char>(file[1]) << 8;
    // 71 is the banner's 66 bytes, the zero and the four-byte count.
    EXPECT_EQ(n, 71 + m);
    EXPECT_EQ(file.substr(4, 66), CQvdFile::kBanner);
    EXPECT_EQ(file[70], '\0');
    CQvdFile::Content back;
    ASSERT_EQ(CQvdFile::Read(file, back), CQvdFile::ReadResult::Ok) << m;
    EXPECT_TRUE(back.binary);
    EXPECT_EQ(back.program, doc.program) << m;
  }
}

TEST(QvdFile, AZeroByteMakesTheRecordBinary) {
  const std::string record = std::string("MA 1\r\n") + '\0' + Bytes({3, 0, 0, 0, 9, 8, 7});
  const std::string file = Bytes({static_cast<int>(record.size()), 0, 0, 0}) + record + Bytes({24, 0, 1, 0, 0, 0, 6, 0});
  CQvdFile::Content back;
  ASSERT_EQ(CQvdFile::Read(file, back), CQvdFile::ReadResult::Ok);
  EXPECT_TRUE(back.binary);
  EXPECT_EQ(back.program, (std::vector<std::uint8_t>{9, 8, 7}));
}

TEST(QvdFile, MalformedFilesAreToldApart) {
  struct Case {
    const char* legend;
    std::string file;
    CQvdFile::ReadResult result;
  };
  // The third row promises 8 bytes and has 6 left; the fourth has its whole record but 3 of the 8
  // trailer bytes.
  const Case cases[] = {
      {"plain text", "MA 1000\r\nJ0\r\n", CQvdFile::ReadResult::NotADocument},
      {"too short for a length", "MA", CQvdFile::ReadResult::NotADocument},
      {"record ends early", Bytes({8, 0, 0, 0}) + "MA 1" + Bytes({24, 0}), CQvdFile::ReadResult::ShortRecord},
      {"trailer cut off", Bytes({4, 0, 0, 0}) + "MA 1" + Bytes({24, 0, 1}), CQvdFile::ReadResult::NotADocument},
      {"empty program", Bytes({0, 0, 0, 0, 24, 0, 0, 0, 0, 0, 5, 0}), CQvdFile::ReadResult::Ok},
  };
  for (const Case& c : cases) {
    CQvdFile::Content back;
    EXPECT_EQ(CQvdFile::Read(c.file, back), c.result) << c.legend;
  }
}

TEST(QvdFile, ABinaryLengthBeyondItsRecordTakesWhatIsThere) {
  // One record counts 65535 bytes but has 2, the other breaks off inside the count; both must
  // still read as Ok.
  const std::string record = std::string("X") + '\0' + Bytes({0xFF, 0xFF, 0, 0, 1, 2});
  const std::string cut = std::string("X") + '\0' + Bytes({5});
  for (const std::string& r : {record, cut}) {
    const std::string file = Bytes({static_cast<int>(r.size()), 0, 0, 0}) + r + Bytes({24, 0, 0, 0, 0, 0, 4, 0});
    CQvdFile::Content back;
    ASSERT_EQ(CQvdFile::Read(file, back), CQvdFile::ReadResult::Ok);
    EXPECT_LE(back.program.size(), 2u);
  }
}

TEST(QvdFile, TypeCodesAndFamilies) {
  const char* names[] = {"TQWxxx", "LDV1xx", "KDV1xx", "", "TQN3x", "KDV2xx", "TQW35x", ""};
  for (int code = 0; code < 8; ++code) EXPECT_EQ(CQvdFile::CodeName(code), names[code]) << code;
  // Code 0 has a name in the table above yet none here, and the search by family does not find it
  // either.
  EXPECT_EQ(CQvdFile::GetTypeName(0), "");
  EXPECT_EQ(CQvdFile::GetTypeName(5), "KDV2xx");
  EXPECT_EQ(CQvdFile::CodeOfFamily("kdv2XX"), 5);
  EXPECT_EQ(CQvdFile::CodeOfFamily("TQN3x"), 4);
  EXPECT_EQ(CQvdFile::CodeOfFamily("TQWxxx"), -1);
}

}  // namespace
