#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/AppendFile.h"

namespace {

namespace fs = std::filesystem;
using platform::AppendFile;

std::string Read(const fs::path& path) {
  std::string text(fs::file_size(path), '\0');
  std::ifstream(path, std::ios::binary).read(text.data(), static_cast<std::streamsize>(text.size()));
  return text;
}

// A folder of the test's own, gone with it.
class AppendFileTest : public ::testing::Test {
protected:
  AppendFileTest() : folder_(fs::temp_directory_path() / ("qv_append_" + std::to_string(::getpid()))) {
    fs::create_directories(folder_);
  }
  ~AppendFileTest() override { fs::remove_all(folder_); }

  const fs::path folder_;
};

// Each text is in the file as Append returns, behind what the file held.
TEST_F(AppendFileTest, TextsLandBehindWhatTheFileHeld) {
  for (const bool existed : {true, false}) {
    SCOPED_TRACE(existed ? "an existing file" : "a missing file");
    const fs::path path = folder_ / (existed ? "old.log" : "new.log");
    if (existed) std::ofstream(path, std::ios::binary) << "held\r\n";
    AppendFile file;
    ASSERT_TRUE(file.Open(path.string()));
    EXPECT_TRUE(file.Append("first\r\n"));
    EXPECT_EQ(Read(path), existed ? "held\r\nfirst\r\n" : "first\r\n");
    const std::string big(100000, 'x');
    EXPECT_TRUE(file.Append(big));
    EXPECT_EQ(Read(path), (existed ? "held\r\nfirst\r\n" : "first\r\n") + big);
  }
}

// The log it holds is made with the rights a stream would have given it.
TEST_F(AppendFileTest, AMadeFileHasAStreamsRights) {
  const fs::path byStream = folder_ / "stream.log";
  const fs::path made = folder_ / "made.log";
  std::ofstream(byStream, std::ios::binary | std::ios::app) << "";
  AppendFile file;
  ASSERT_TRUE(file.Open(made.string()));
  EXPECT_EQ(fs::status(made).permissions(), fs::status(byStream).permissions());
}

TEST_F(AppendFileTest, NoFolderNoFile) {
  AppendFile file;
  EXPECT_FALSE(file.Open((folder_ / "missing" / "qv.log").string()));
  EXPECT_FALSE(file.IsOpen());
  EXPECT_FALSE(file.Append("lost\r\n"));
}

}  // namespace
