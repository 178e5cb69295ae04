/*
 * Checks that replacing a file through AtomicFileWriter either succeeds completely or leaves the
 * old file untouched. Text goes into the writer and shows under the real name only after Commit; a
 * discarded, failed or forgotten writer must leave neither a change nor a temporary file. The
 * fixture gives each test a folder holding one file with known content, which is read back after
 * every attempt. Full disks are imitated with a file size limit, and two parameterised suites
 * cover places that a name can lead to and copies that fail.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/AtomicFileWriter.h"
#include "platform/Files.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/WriteCases.h"

namespace {

namespace fs = std::filesystem;
using platform::AtomicFileWriter;

// A file that cannot be opened reads as an empty string, so it fails a comparison with expected
// content.
std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class AtomicFileWriterTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id and test name keep runs apart. In a parameterised test the name contains a
    // slash, as in ".../full_disk", so the path gains a level and create_directories is needed to
    // make both.
    folder_ = fs::temp_directory_path() / ("qv_atomic_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an aborted run with the same process id may have left, since the tests compare
    // the folder's full contents.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    std::ofstream(File(), std::ios::binary) << "the old content";
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string File() const { return (folder_ / "data.txt").string(); }
  // Every name in the folder: a temporary file left behind shows here.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename().string());
    // A directory iterator promises no order, so the names are sorted to be comparable.
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path folder_;
};

// Mode 0640 differs from the 0644 a new file gets under the common umask 022, so the final check
// shows that the old file's mode was carried over.
TEST_F(AtomicFileWriterTest, ReplacesTheFileKeepingItsPermissions) {
  ::chmod(File().c_str(), 0640);
  AtomicFileWriter file(File());
  ASSERT_TRUE(file.IsOpen());
  file << "new " << 42;
  EXPECT_EQ(Read(File()), "the old content") << "nothing shows before the commit";
  ASSERT_TRUE(file.Commit());
  EXPECT_EQ(Read(File()), "new 42");
  EXPECT_EQ(fs::status(File()).permissions() & fs::perms::all, fs::perms(0640));
  EXPECT_EQ(Names(), std::vector<std::string>{"data.txt"});
}

// As on a full disk: the write fails at the size limit, and the old file
// is still whole.
TEST_F(AtomicFileWriterTest, AWriteThatFailsLeavesTheOldFile) {
  const std::string bytes(5000, 'x');
  // The outcome comes back as one number, so the lambda makes no assertions itself. It returns 0
  // only if the writer opened and the commit then failed; a failure to open gives 1 and is not
  // mistaken for the expected one.
  const int result = testing_support::WithFileSizeLimit(1000, [&] {
    AtomicFileWriter file(File());
    file << bytes;
    return file.IsOpen() && !file.Commit() ? 0 : 1;
  });
  EXPECT_EQ(result, 0) << "the commit reports the failure";
  EXPECT_EQ(Read(File()), "the old content");
  EXPECT_EQ(Names(), std::vector<std::string>{"data.txt"});
  // The one-call form must fail in the same way. Here 1 means success, so 0 is the wanted answer.
  EXPECT_EQ(testing_support::WithFileSizeLimit(1000, [&] { return AtomicFileWriter::Write(File(), bytes) ? 1 : 0; }),
            0);
  EXPECT_EQ(Read(File()), "the old content");
}

TEST_F(AtomicFileWriterTest, AnUncommittedOrUnopenableFileChangesNothing) {
  {
    // The block ends the writer's life without a commit, so its destructor has run before the file
    // is read.
    AtomicFileWriter file(File());
    file << "dropped";
  }
  EXPECT_EQ(Read(File()), "the old content");
  AtomicFileWriter discarded(File());
  discarded << "dropped";
  // Discarding is final: a later Commit reports failure and writes nothing.
  discarded.Discard();
  EXPECT_FALSE(discarded.Commit());
  EXPECT_EQ(Read(File()), "the old content");

  // A missing parent folder isn't created. The writer stays closed, and the name list at the end
  // confirms that no "missing" folder appeared.
  AtomicFileWriter nowhere((folder_ / "missing" / "data.txt").string());
  EXPECT_FALSE(nowhere.IsOpen());
  EXPECT_FALSE(nowhere.Commit());
  EXPECT_FALSE(AtomicFileWriter::Write((folder_ / "missing" / "data.txt").string(), "x"));
  // A folder in the file's place is not replaced.
  fs::create_directory(folder_ / "folder.txt");
  EXPECT_FALSE(AtomicFileWriter::Write((folder_ / "folder.txt").string(), "x"));
  EXPECT_TRUE(fs::is_directory(folder_ / "folder.txt"));
  EXPECT_EQ(Names(), (std::vector<std::string>{"data.txt", "folder.txt"}));
}

class AtomicWriteTest : public ::testing::TestWithParam<testing_support::WriteCase> {};

// Wherever the name leads, the writer writes what a plain write would, or
// refuses what it would refuse, and leaves nothing of its own behind.
TEST_P(AtomicWriteTest, WritesWhereAPlainWriteWouldAndRefusesWhatItRefuses) {
  // The meanwhile callback runs after the text is written but before the commit, so a case can
  // change the surroundings while the new content is still pending. Failures to open and to commit
  // both come back through Error, which is why Commit's own result isn't used.
  testing_support::CheckWriteCase(GetParam(), {[](const std::string& path, const std::function<void()>& meanwhile) {
                                                 AtomicFileWriter file;
                                                 if (file.Open(path)) {
                                                   file << "new content";
                                                   meanwhile();
                                                   file.Commit();
                                                 }
                                                 return file.Error();
                                               },
                                               "new content", true});
}

INSTANTIATE_TEST_SUITE_P(EveryPlace, AtomicWriteTest, ::testing::ValuesIn(testing_support::WriteCases()),
                         [](const auto& info) { return std::string(info.param.legend); });

// One copy that has to fail, with the error it must report. An empty source means that no source
// file is made at all.
struct CopyCase {
  const char* name;
  std::string source;  // in the folder; empty: none
  std::size_t sizeLimit;  // 0: none
  bool targetIsFolder;
  std::errc error;
};

// Adds the parameter through WithParamInterface, because TestWithParam would bring in a second
// testing::Test base beside the one from AtomicFileWriterTest.
class AtomicCopyTest : public AtomicFileWriterTest, public ::testing::WithParamInterface<CopyCase> {};

// A copy that cannot be made whole leaves the old file as it was, says why
// and leaves no temporary file behind.
TEST_P(AtomicCopyTest, AFailedCopyLeavesTheOldFileWhole) {
  const CopyCase& c = GetParam();
  const fs::path source = folder_ / "source.bin";
  if (!c.source.empty()) std::ofstream(source, std::ios::binary) << c.source;
  const fs::path target = c.targetIsFolder ? folder_ / "folder" : fs::path(File());
  if (c.targetIsFolder) fs::create_directory(target);
  auto copy = [&] {
    std::error_code error;
    const bool copied = AtomicFileWriter::Copy(source.string(), target.string(), error);
    // Success becomes 255, which equals none of the expected error codes, so a copy that wrongly
    // succeeds fails the comparison.
    return copied ? 255 : error.value();
  };
  const int result = c.sizeLimit ? testing_support::WithFileSizeLimit(c.sizeLimit, copy) : copy();
  EXPECT_EQ(result, static_cast<int>(c.error));
  EXPECT_EQ(Read(File()), "the old content");
  // The cases leave different files in the folder, such as source.bin or a subfolder, so this
  // looks for the temporary suffix instead of comparing a fixed list.
  for (const std::string& name : Names()) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AtomicCopyTest,
    ::testing::Values(CopyCase{"full_disk", std::string(5000, 'r'), 1000, false, std::errc::file_too_large},
                      CopyCase{"no_source", "", 0, false, std::errc::no_such_file_or_directory},
                      CopyCase{"target_is_a_folder", "recipe", 0, true, std::errc::is_a_directory}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AtomicFileWriterTest, ACopyOnAFullDiskLeavesTheOldFileWhole) {
  const fs::path source = folder_ / "source.bin";
  std::ofstream(source, std::ios::binary) << std::string(5000, 'r');
  EXPECT_EQ(testing_support::WithFileSizeLimit(1000, [&] {
              return platform::CopyFile(source.string(), File(), true) ? 1 : 0;
            }), 0);
  EXPECT_EQ(Read(File()), "the old content");
  // The same copy without the limit succeeds, which shows that the limit caused the failure above.
  ASSERT_TRUE(platform::CopyFile(source.string(), File(), true));
  EXPECT_EQ(Read(File()), std::string(5000, 'r'));
  EXPECT_FALSE(platform::CopyFile(source.string(), File(), false)) << "an existing file stays unless overwritten";
}

}  // namespace
