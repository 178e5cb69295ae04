#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// The folders QV keeps beside itself, there before anything writes in them.
class BuiltProgramFolderHolds : public ::testing::TestWithParam<const char*> {};

TEST_P(BuiltProgramFolderHolds, TheFolder) {
  EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(QV_BUILD_PROGRAM_DIR) / GetParam()));
}

INSTANTIATE_TEST_SUITE_P(ProgramFolder, BuiltProgramFolderHolds, ::testing::Values("KDV20", "Kaldren2", "RCPLIB"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
