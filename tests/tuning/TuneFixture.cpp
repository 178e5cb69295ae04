/*
 * Gives each tuning test an empty working directory named after it, and restores the saved
 * directory and process-wide values afterwards.
 */
#include "tests/tuning/TuneFixture.h"

#include <filesystem>

#include "platform/Files.h"

namespace tuning_test {

void TuneFixture::SetUp() {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("qv_tuning_" + std::string(test->test_suite_name()) + "_" + test->name());
  // An earlier run that ended abruptly may have left reports in this folder.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  folder_ = folder.string();
  previousDirectory_ = platform::CurrentDirectory();
  ASSERT_TRUE(platform::SetCurrentDirectory(folder_));
  previousValues_ = VitalValues();
}

void TuneFixture::TearDown() {
  VitalValues() = previousValues_;
  // Leave the folder before removing it, since Windows refuses to delete a current directory.
  platform::SetCurrentDirectory(previousDirectory_);
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

}  // namespace tuning_test
