/*
 * Checks the way of a captured profile from raw counts to stored file. ConvertProfileBlock changes
 * a block in place, choosing a conversion for each graph by the channel mask, and CProfileFile
 * writes and reads blocks in files of one fixed length. Much of the code covers refusals: wrong
 * length, values out of range, a failed write, and odd files in place of regular ones. In these
 * cases the block on screen or the file saved before must stay as it was. The last group puts the
 * recipe text reader through the same odd files.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <tuple>

#include "tests/support/FileSizeLimit.h"
#include "tests/support/OddFiles.h"
#include "tuning/CProfileFile.h"
#include "tuning/RecipeTextFile.h"
#include "tuning/ProfileBlock.h"

namespace {

// Sets the header values that the conversions divide by or scale with to plausible non-zero
// numbers. The count does not fill any samples; each test assigns those it needs.
ProfileBlock Capture(std::int32_t mask, int count) {
  ProfileBlock b;
  b.m_nChannelMask = mask;
  b.m_nSampleCount = count;
  b.m_fSampleTime = 0.5f;
  b.m_nVfactor = 4096;
  b.m_nPr = 1000;
  b.m_nPol = 1;
  return b;
}

// With a factor of 512 an error of 5 is halved to 2.5 and becomes 3, and -5 becomes -3. Rounding
// by adding one half and cutting down would turn -2.5 into -2 and favour one direction.
TEST(ProfileConversion, RoundsHalfAwayFromZero) {
  ProfileBlock b = Capture(ProfileBlock::kPositionError | ProfileBlock::kPower, 3);
  b.m_nVfactor = 512;
  b.m_anGraph1 = {7, 8, 9};  // power stays as received
  b.m_anGraph2 = {-5, 5, 0};
  ConvertProfileBlock(b, b.m_nChannelMask);
  EXPECT_EQ(b.m_anGraph2[0], -3);
  EXPECT_EQ(b.m_anGraph2[1], 3);
  EXPECT_EQ(b.m_anGraph2[2], 0);
  EXPECT_EQ(b.m_anGraph1[0], 7);
}

// Full torque is 1023, so 512 gives 50.05 and then 50. The value for -1 is about -0.098 and must
// be cut toward zero; rounding down would show -1 percent for a motor practically at rest.
TEST(ProfileConversion, TorqueInPercentTruncated) {
  ProfileBlock b = Capture(ProfileBlock::kTorque | ProfileBlock::kPower, 3);
  b.m_anGraph1 = {1023, -1, 512};
  ConvertProfileBlock(b, b.m_nChannelMask);
  EXPECT_EQ(b.m_anGraph1[0], 100);
  EXPECT_EQ(b.m_anGraph1[1], 0);
  EXPECT_EQ(b.m_anGraph1[2], 50);
}

TEST(ProfileConversion, VelocityInRpmAndAQuarterWithTheCb2Flag) {
  ProfileBlock plain = Capture(ProfileBlock::kVelocity | ProfileBlock::kTorque, 2);
  plain.m_anGraph1 = {1000, -1000};
  plain.m_anGraph2 = {1023, 0};
  // The copy is taken before any conversion, as ConvertProfileBlock overwrites the samples and
  // converting twice would scale them twice.
  ProfileBlock quarter = plain;
  quarter.m_nCb2Flag = 1;
  ConvertProfileBlock(plain, plain.m_nChannelMask);
  ConvertProfileBlock(quarter, quarter.m_nChannelMask);
  // 1000 * 60 * 19531 / (0.5 * 16 * 20 * 1000 * 4) = 1830.97
  EXPECT_EQ(plain.m_anGraph1[0], 1831);
  EXPECT_EQ(plain.m_anGraph1[1], -1831);
  // A quarter of about 1831 is 457.75, which rounds to 458.
  EXPECT_EQ(quarter.m_anGraph1[0], 458);
  EXPECT_EQ(plain.m_anGraph2[0], 100) << "torque lies in graph 2 beside velocity";
}

// A float division by zero gives infinity, and converting that to int is undefined, so a zero
// factor or zero m_nPr has to be caught before the samples are scaled.
TEST(ProfileConversion, ZeroDivisorsGiveZerosNotInfinities) {
  ProfileBlock b = Capture(ProfileBlock::kVelocity | ProfileBlock::kPositionError, 1);
  b.m_nVfactor = 0;
  b.m_nPr = 0;
  b.m_anGraph1 = {1000};
  b.m_anGraph2 = {1000};
  ConvertProfileBlock(b, b.m_nChannelMask);
  EXPECT_EQ(b.m_anGraph1[0], 0);
  EXPECT_EQ(b.m_anGraph2[0], 0);
}

// Gives each test its own file path and removes the file afterwards, also when an assertion ended
// the test early.
class ProfileFileTest : public ::testing::Test {
protected:
  static std::string FileName() {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // The name of a parameterized test contains a slash, which would turn the file name into a
    // path through a folder that does not exist.
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
  }
  // One file per test: CTest runs them side by side.
  std::string path = testing::TempDir() + "/qv_profile_" + FileName() + ".dat";
  // remove returns false for a file that is not there, so a test that wrote nothing does not fail
  // here.
  ~ProfileFileTest() override { std::filesystem::remove(path); }
};

TEST_F(ProfileFileTest, SavedAndReloadedAsItWas) {
  ProfileBlock b = Capture(ProfileBlock::kVelocity | ProfileBlock::kPositionError, 3);
  b.m_anGraph1 = {10, 20, 30};
  b.m_anGraph2 = {-1, -2, -3};
  b.m_anExtra = {4, 5, 6};
  b.m_afTime = {0.0f, 0.5f, 1.0f};
  b.m_anGraph1[1999] = 77;  // beyond the sample count: not stored
  b.m_nReserved1 = 9;
  ASSERT_TRUE(CProfileFile::Write(path, b));
  // The length is the same whatever the sample count, which lets Read recognise a damaged file by
  // its size.
  EXPECT_EQ(std::filesystem::file_size(path), CProfileFile::kFileBytes);

  // Starts from a fresh block, so each value checked below has come from the file. Samples beyond
  // the count and m_nReserved1 must read as 0 although they were set before writing.
  ProfileBlock back;
  ASSERT_EQ(CProfileFile::Read(path, back), CProfileFile::ReadResult::Ok);
  EXPECT_EQ(back.m_anGraph1[2], 30);
  EXPECT_EQ(back.m_anGraph2[0], -1);
  EXPECT_EQ(back.m_anExtra[1], 5);
  EXPECT_FLOAT_EQ(back.m_afTime[1], 0.5f);
  EXPECT_EQ(back.m_anGraph1[1999], 0);
  EXPECT_EQ(back.m_nReserved1, 0);
  EXPECT_EQ(back.m_nChannelMask, b.m_nChannelMask);
  EXPECT_FLOAT_EQ(back.m_fSampleTime, 0.5f);
  EXPECT_EQ(back.m_nPr, 1000);
  EXPECT_EQ(back.m_nPol, 1);
}

TEST_F(ProfileFileTest, AFileOfAnotherLengthIsRefused) {
  ProfileBlock b = Capture(ProfileBlock::kTorque | ProfileBlock::kPower, 10);
  b.m_nCb2Flag = 1;  // such files load too
  ASSERT_TRUE(CProfileFile::Write(path, b));
  ProfileBlock back;
  // The intact file loads first, which shows that the refusals below come from the changed length
  // alone.
  EXPECT_EQ(CProfileFile::Read(path, back), CProfileFile::ReadResult::Ok);
  // One byte short and one byte too long: an exact comparison is needed, as a check for enough
  // bytes would let the longer file pass.
  for (const std::uintmax_t size : {CProfileFile::kFileBytes - 1, CProfileFile::kFileBytes + 1}) {
    std::filesystem::resize_file(path, size);
    EXPECT_EQ(CProfileFile::Read(path, back), CProfileFile::ReadResult::WrongLength) << size;
  }
  EXPECT_EQ(CProfileFile::Read(path + ".missing", back), CProfileFile::ReadResult::CannotOpen);
  // Write reports a missing folder through its result and does not create the folder.
  EXPECT_FALSE(CProfileFile::Write(testing::TempDir() + "/no/such/folder/LastProfile", b));
}

// The capture on screen stays whole when the next file is refused.
TEST_F(ProfileFileTest, ARefusedFileLeavesTheBlockAsItWas) {
  ProfileBlock other = Capture(ProfileBlock::kTorque, 3);
  other.m_anGraph1 = {7, 8, 9};
  ASSERT_TRUE(CProfileFile::Write(path, other));
  std::filesystem::resize_file(path, CProfileFile::kFileBytes - 1);
  // Differs from the stored block in mask, count and samples, so a partial load would show in at
  // least one of the checks below.
  ProfileBlock shown = Capture(ProfileBlock::kVelocity | ProfileBlock::kPositionError, 2);
  shown.m_anGraph1 = {1, 2};
  EXPECT_EQ(CProfileFile::Read(path, shown), CProfileFile::ReadResult::WrongLength);
  EXPECT_EQ(shown.m_nChannelMask, ProfileBlock::kVelocity | ProfileBlock::kPositionError);
  EXPECT_EQ(shown.m_nSampleCount, 2);
  EXPECT_EQ(shown.m_anGraph1[0], 1);
}

// One change to an otherwise loadable block, and whether the file may still load after it. damage
// is a plain function pointer, so the lambdas in the table cannot capture anything.
struct RangeCase {
  const char* name;
  void (*damage)(ProfileBlock&);
  bool loads;
};

// GoogleTest finds this by argument lookup and prints the name of the case; without it a failure
// would show the bytes of the struct.
void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }

// Adds the parameter to the file fixture, so every case gets its own path and cleanup.
class ProfileFileRangeTest : public ProfileFileTest, public ::testing::WithParamInterface<RangeCase> {};

// A file whose times or samples Auto Scale could not put into the scale
// boxes is refused, and the capture on screen stays.
TEST_P(ProfileFileRangeTest, AFileOutOfRangeIsRefused) {
  ProfileBlock file = Capture(ProfileBlock::kVelocity | ProfileBlock::kPositionError, 3);
  file.m_anGraph1 = {10, 20, 30};
  file.m_afTime = {0.0f, 0.5f, 1.0f};
  GetParam().damage(file);
  // Write accepts values out of range, so the range check being tested is the one in Read.
  ASSERT_TRUE(CProfileFile::Write(path, file));
  ProfileBlock shown = Capture(ProfileBlock::kTorque, 2);
  shown.m_anGraph1 = {1, 2};
  const auto result = CProfileFile::Read(path, shown);
  // Cases at or inside the limits must replace the block on screen; the others fall through to the
  // checks that it is unchanged.
  if (GetParam().loads) {
    EXPECT_EQ(result, CProfileFile::ReadResult::Ok);
    EXPECT_EQ(shown.m_anGraph1[2], file.m_anGraph1[2]);
    return;
  }
  EXPECT_EQ(result, CProfileFile::ReadResult::OutOfRange);
  EXPECT_EQ(shown.m_nChannelMask, ProfileBlock::kTorque);
  EXPECT_EQ(shown.m_anGraph1[0], 1);
}

constexpr float kInfinity = std::numeric_limits<float>::infinity();

// The limit is 1e9 in either direction and belongs to the range: LargestValues loads, while a time
// of 1.1e9 does not. A nan time passes because the plot reports it separately, and m_anExtra may
// hold any value because it is not plotted.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileFileRangeTest,
    ::testing::Values(
        RangeCase{"SampleNear2To31", [](ProfileBlock& b) { b.m_anGraph1[1] = 2147483600; }, false},
        RangeCase{"LowestSample", [](ProfileBlock& b) { b.m_anGraph2[2] = -2147483647 - 1; }, false},
        RangeCase{"InfiniteTime", [](ProfileBlock& b) { b.m_afTime[2] = kInfinity; }, false},
        RangeCase{"MinusInfiniteTime", [](ProfileBlock& b) { b.m_afTime[0] = -kInfinity; }, false},
        RangeCase{"HugeTime", [](ProfileBlock& b) { b.m_afTime[1] = 3e38f; }, false},
        RangeCase{"TimeJustPastTheLargest", [](ProfileBlock& b) { b.m_afTime[1] = 1.1e9f; }, false},
        RangeCase{"LargestValues",
                  [](ProfileBlock& b) {
                    b.m_anGraph1[0] = 1000000000;
                    b.m_anGraph2[0] = -1000000000;
                    b.m_afTime[2] = 1e9f;
                  },
                  true},
        RangeCase{"NanTimeIsShownAsSuch", [](ProfileBlock& b) { b.m_afTime[1] = std::nanf(""); }, true},
        RangeCase{"UnplottedThirdValue", [](ProfileBlock& b) { b.m_anExtra[0] = 2147483647; }, true}),
    [](const auto& info) { return std::string(info.param.name); });

// As on a full disk: the capture is not saved, and the one saved before
// loads as it was.
TEST_F(ProfileFileTest, AWriteThatFailsKeepsTheSavedCapture) {
  ProfileBlock saved = Capture(ProfileBlock::kTorque, 3);
  saved.m_anGraph1 = {1, 2, 3};
  ASSERT_TRUE(CProfileFile::Write(path, saved));
  ProfileBlock next = Capture(ProfileBlock::kTorque, 3);
  next.m_anGraph1 = {7, 8, 9};
  // One byte less than a whole file makes the write fail at its very end, the latest point at
  // which the old capture could already be lost. The lambda returns 1 if Write claims success, so
  // 0 is expected.
  EXPECT_EQ(testing_support::WithFileSizeLimit(CProfileFile::kFileBytes - 1,
                                               [&] { return CProfileFile::Write(path, next) ? 1 : 0; }),
            0);
  ProfileBlock back;
  ASSERT_EQ(CProfileFile::Read(path, back), CProfileFile::ReadResult::Ok);
  // 3 belongs to the first capture; 9 would mean that the failed one had replaced it.
  EXPECT_EQ(back.m_anGraph1[2], 3);
}

}  // namespace

namespace {

// The window's profile files and the recipe editor's texts, whichever odd
// file a user picks: nothing read, nothing held, and the reason said.
struct UserFileReader {
  // Becomes part of the test name and of the folder name, so it must be unique and made of
  // letters, digits and underscores.
  const char* legend;
  // A reader without a message of its own leaves reason empty, and the test then checks the
  // refusal alone.
  std::function<bool(const std::string& path, std::string& reason)> read;  // true: read
};

// Pairs each kind of odd file with each reader, so a new reader is tested against all kinds by
// adding one entry.
class OddTuningFile : public ::testing::TestWithParam<std::tuple<testing_support::OddFile, UserFileReader>> {};

TEST_P(OddTuningFile, IsRefusedUnread) {
  const testing_support::OddFile& odd = std::get<0>(GetParam());
  // Both legends go into the folder name, so tests running side by side do not meet in one folder.
  testing_support::OddFileFolder place(std::string(odd.legend) + "_" + std::get<1>(GetParam()).legend);
  const std::filesystem::path path = place / "odd.dat";
  odd.make(path);
  // Has to exist before the read starts: opening a pipe that has no writer blocks, and then
  // nothing after the call would run to end the test.
  const testing_support::PipeWatchdog watchdog(path);
  std::string reason;
  // Starts as true, so the test fails if the read is not carried out at all.
  bool read = true;
  testing_support::AsCaseUser(odd, [&] { read = std::get<1>(GetParam()).read(path.string(), reason); });
  EXPECT_FALSE(watchdog.HadToUnblock()) << "the read waited on the pipe";
  EXPECT_FALSE(read);
  if (!reason.empty()) {
    EXPECT_EQ(reason, odd.reason);
  }
}

INSTANTIATE_TEST_SUITE_P(
    TuningFiles, OddTuningFile,
    ::testing::Combine(::testing::ValuesIn(testing_support::OddFiles()),
                       ::testing::Values(UserFileReader{"profile",
                                                        [](const std::string& path, std::string& reason) {
                                                          ProfileBlock shown;
                                                          // A count that the reader must leave alone; any
                                                          // other value after the call means that part of the
                                                          // file reached the block.
                                                          shown.m_nSampleCount = 2;
                                                          const bool ok = CProfileFile::Read(path, shown, &reason) ==
                                                                          CProfileFile::ReadResult::Ok;
                                                          EXPECT_EQ(shown.m_nSampleCount, 2);
                                                          // Fills in a text when the reader gave none, since
                                                          // an empty reason would skip the comparison in the
                                                          // test and hide the omission.
                                                          if (reason.empty()) reason = "no reason given";
                                                          return ok;
                                                        }},
                                         UserFileReader{"recipe_text",
                                                        [](const std::string& path, std::string&) {
                                                          return recipe_text::ReadLines(path).has_value();
                                                        }})),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).legend) + "_" + std::get<1>(info.param).legend;
    });

}  // namespace
