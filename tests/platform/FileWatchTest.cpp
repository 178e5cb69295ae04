#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <unistd.h>

#include "platform/FileWatch.h"

namespace {

namespace fs = std::filesystem;

// What happens to a watched file (in a folder of its own), and whether the watch must say so.
struct Change {
  const char* name;
  std::function<void(const fs::path& file)> act;
  bool changed;
};

void PrintTo(const Change& change, std::ostream* out) { *out << change.name; }

const Change kChanges[] = {
    {"Nothing", [](const fs::path&) {}, false},
    {"Written", [](const fs::path& file) { std::ofstream(file, std::ios::app) << "line\r\n"; }, false},
    {"Removed", [](const fs::path& file) { fs::remove(file); }, true},
    {"Renamed", [](const fs::path& file) { fs::rename(file, file.string() + ".aside"); }, true},
    {"FolderRenamed", [](const fs::path& file) {
       fs::rename(file.parent_path(), file.parent_path().string() + ".moved");
     }, true},
    {"PermissionsChanged", [](const fs::path& file) {
       fs::permissions(file, fs::perms::owner_exec, fs::perm_options::add);
     }, true},
};

// What the watch said before the change, after it, and when asked once more.
struct Said {
  bool before = true, after = false, again = true;
};

Said Watch(const Change& change) {
  const fs::path top = fs::temp_directory_path() / ("qv_watch_" + std::to_string(::getpid()));
  const fs::path file = top / "folder" / "watched.log";
  fs::create_directories(file.parent_path());
  std::ofstream{file};
  Said said;
  {
    platform::FileWatch watch;
    if (watch.Watch(file.string())) {
      said.before = watch.Changed();
      change.act(file);
      said.after = watch.Changed();
      said.again = watch.Changed();
    }
  }
  fs::remove_all(top);
  return said;
}

class FileWatchTest : public ::testing::TestWithParam<Change> {};

TEST_P(FileWatchTest, SaysAChangeOnceAndNothingElse) {
  const Said said = Watch(GetParam());
  EXPECT_FALSE(said.before);
  EXPECT_EQ(said.after, GetParam().changed);
  EXPECT_FALSE(said.again);
}

INSTANTIATE_TEST_SUITE_P(Cases, FileWatchTest, ::testing::ValuesIn(kChanges),
                         [](const ::testing::TestParamInfo<Change>& info) { return std::string(info.param.name); });

void SomebodyElses(int) {}

// Where the process handles the signal itself, the watch leaves it alone and reads instead.
// The case runs in a fresh process, whose watch has not yet decided.
TEST(FileWatchSignal, TakenBySomebodyElseTheWatchStillSeesEveryChange) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        struct sigaction theirs {};
        theirs.sa_handler = SomebodyElses;
        ::sigemptyset(&theirs.sa_mask);
        ::sigaction(SIGIO, &theirs, nullptr);
        bool right = true;
        for (const Change& change : kChanges) {
          const Said said = Watch(change);
          right = right && !said.before && said.after == change.changed && !said.again;
        }
        struct sigaction now {};
        ::sigaction(SIGIO, nullptr, &now);
        std::exit(right && now.sa_handler == SomebodyElses ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
