/*
 * Checks that CanonicalPath turns different spellings of a path, including links and files that
 * don't exist yet, into the one name a write would reach. Each case builds its links in a fresh
 * folder, and the result is compared with an expected path under that folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

#include "platform/CanonicalPath.h"

namespace {

namespace fs = std::filesystem;

struct CanonicalCase {
  const char* legend;
  std::function<void(const fs::path& folder)> make;
  std::string given;  // under the folder
  std::string named;  // under the folder
};

class CanonicalPathTest : public ::testing::TestWithParam<CanonicalCase> {};

// The name a window compares and the writer writes: one file, one name.
TEST_P(CanonicalPathTest, NamesTheFileAWriteWouldReach) {
  const CanonicalCase& c = GetParam();
  // The temporary folder may itself be reached through a link. Resolving it first keeps the
  // expected path from differing in that part.
  const fs::path folder = fs::canonical(fs::temp_directory_path()) / ("qv_canonical_" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder / "docs");
  c.make(folder);
  EXPECT_EQ(platform::CanonicalPath((folder / c.given).string()), (folder / c.named).string());
  fs::remove_all(folder);
}

const auto kNothing = [](const fs::path&) {};

INSTANTIATE_TEST_SUITE_P(
    Names, CanonicalPathTest,
    ::testing::Values(
        CanonicalCase{"not_written_yet", kNothing, "docs/a.qvd", "docs/a.qvd"},
        CanonicalCase{"in_a_missing_folder", kNothing, "missing/../docs/./a.qvd", "docs/a.qvd"},
        CanonicalCase{"link_to_a_file_not_written_yet",
                      [](const fs::path& f) { fs::create_symlink(f / "docs" / "a.qvd", f / "link.qvd"); }, "link.qvd",
                      "docs/a.qvd"},
        CanonicalCase{"relative_links_in_a_chain",
                      [](const fs::path& f) {
                        // A relative link counts from the folder it lies in: first.qvd leads to
                        // docs/second.qvd, whose "../docs/a.qvd" starts in docs and ends at
                        // docs/a.qvd.
                        fs::create_symlink("docs/second.qvd", f / "first.qvd");
                        fs::create_symlink("../docs/a.qvd", f / "docs" / "second.qvd");
                      },
                      "first.qvd", "docs/a.qvd"},
        CanonicalCase{"dot_dot_after_a_linked_folder",
                      [](const fs::path& f) {
                        // The link must be followed before ".." is applied: inner is deep/inner,
                        // whose parent is deep. Shortening the text alone would give a.qvd in the
                        // top folder.
                        fs::create_directories(f / "deep" / "inner");
                        fs::create_directory_symlink(f / "deep" / "inner", f / "inner");
                      },
                      "inner/../a.qvd", "deep/a.qvd"},
        CanonicalCase{"a_loop_keeps_its_name",
                      [](const fs::path& f) {
                        // Each link names the other, so following them never reaches a file. The
                        // call must still return, with the name it was given.
                        fs::create_symlink(f / "b.qvd", f / "a.qvd");
                        fs::create_symlink(f / "a.qvd", f / "b.qvd");
                      },
                      "a.qvd", "a.qvd"}),
    [](const ::testing::TestParamInfo<CanonicalCase>& info) { return std::string(info.param.legend); });

}  // namespace
