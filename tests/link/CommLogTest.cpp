#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "link/CCommLog.h"
#include "tests/link/LinkTestKit.h"
#include "tests/support/TestClock.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Sets an environment variable, or takes it away, for the scope; puts back what was there.
class SetVariable {
public:
  SetVariable(const char* name, const char* value) : name_(name) {
    if (const char* before = std::getenv(name)) before_ = before;
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~SetVariable() {
    if (before_) {
      ::setenv(name_, before_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

private:
  const char* name_;
  std::optional<std::string> before_;
};

// What happens to the log file between two lines, and where each line must end up.
struct Between {
  const char* name;
  std::function<void(const std::string& log, const std::string& aside)> act;
  const char* atPath;    // what the log's path holds after the second line
  const char* setAside;  // what the other path holds, "" when nothing
};

class CommLogTest : public ::testing::TestWithParam<Between> {};

TEST_P(CommLogTest, TheSecondLineGoesWhereTheLogNowIs) {
  linktest::ScratchLog log;
  const std::string aside = log.Path() + ".aside";
  ASSERT_TRUE(CCommLog::Restart());
  CCommLog::Append("first\r\n");
  GetParam().act(log.Path(), aside);
  CCommLog::Append("second\r\n");
  EXPECT_EQ(log.Read(), GetParam().atPath);
  EXPECT_EQ(Read(aside), GetParam().setAside);
  std::error_code ec;
  fs::remove(aside, ec);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommLogTest,
    ::testing::Values(
        Between{"Untouched", [](const std::string&, const std::string&) {}, "first\r\nsecond\r\n", ""},
        Between{"Removed", [](const std::string& log, const std::string&) { fs::remove(log); }, "second\r\n", ""},
        Between{"RenamedAway", [](const std::string& log, const std::string& aside) { fs::rename(log, aside); },
                "second\r\n", "first\r\n"},
        // A log rotated: a new file where the old one was.
        Between{"RenamedAwayAndMadeAgain", [](const std::string& log, const std::string& aside) {
                  fs::rename(log, aside);
                  std::ofstream{log};
                }, "second\r\n", "first\r\n"},
        Between{"RemovedAndMadeAgain", [](const std::string& log, const std::string&) {
                  fs::remove(log);
                  std::ofstream{log};
                }, "second\r\n", ""},
        Between{"Emptied", [](const std::string& log, const std::string&) { std::ofstream(log, std::ios::trunc); },
                "second\r\n", ""},
        Between{"Touched", [](const std::string& log, const std::string&) {
                  fs::permissions(log, fs::perms::owner_exec, fs::perm_options::add);
                }, "first\r\nsecond\r\n", ""},
        // The environment names the path, and a port that is made restarts the log.
        Between{"PathChangedAndRestarted", [](const std::string&, const std::string& aside) {
                  ::setenv("QV_LOG", aside.c_str(), 1);
                  CCommLog::Restart();
                }, "first\r\n", "second\r\n"}),
    [](const ::testing::TestParamInfo<Between>& info) { return std::string(info.param.name); });

// The folder renamed takes the file along untouched; the log is made again where it belongs.
TEST(CommLogFolder, RenamedTheNextLineGoesToANewFolder) {
  const fs::path state = fs::temp_directory_path() / ("qv-log-state-" + std::to_string(::getpid()));
  const fs::path folder = state / "Velantro32";
  const fs::path moved = state / "Velantro32.moved";
  fs::create_directories(folder);
  const SetVariable noLog("QV_LOG", nullptr), stateHome("XDG_STATE_HOME", state.c_str());
  ASSERT_TRUE(CCommLog::Restart());
  CCommLog::Append("first\r\n");
  fs::rename(folder, moved);
  CCommLog::Append("second\r\n");
  EXPECT_EQ(Read((moved / "QV32.log").string()), "first\r\n");
  EXPECT_EQ(Read((folder / "QV32.log").string()), "second\r\n");
  CCommLog::Restart();
  fs::remove_all(state);
}

// Lines held until the program waits: written in one piece and in order at the flush, at once
// past what is kept, and when holding ends or the program does.
class CommLogHeld : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(CCommLog::Restart()); }
  void TearDown() override { CCommLog::HoldLines(false); }
  std::string OnDisk() const { return Read(log.Path()); }

  linktest::ScratchLog log;
};

TEST_F(CommLogHeld, LinesWaitForTheFlushAndKeepTheirOrder) {
  CCommLog::Append("before\r\n");
  CCommLog::HoldLines(true);
  CCommLog::Append("first\r\n");
  CCommLog::Append("second\r\n");
  EXPECT_EQ(OnDisk(), "before\r\n");
  CCommLog::Flush();
  EXPECT_EQ(OnDisk(), "before\r\nfirst\r\nsecond\r\n");
  CCommLog::Append("third\r\n");
  CCommLog::HoldLines(false);
  EXPECT_EQ(OnDisk(), "before\r\nfirst\r\nsecond\r\nthird\r\n") << "holding ends with a flush";
  CCommLog::Append("through\r\n");
  EXPECT_EQ(OnDisk(), "before\r\nfirst\r\nsecond\r\nthird\r\nthrough\r\n");
}

TEST_F(CommLogHeld, ALongStretchWithoutAWaitIsWrittenAsItGoes) {
  CCommLog::HoldLines(true);
  const std::string row(1000, 'x');
  std::string all;
  for (int n = 0; n < 100; ++n) {
    CCommLog::Append(row + "\r\n");
    all += row + "\r\n";
  }
  const std::string written = OnDisk();
  EXPECT_GE(written.size(), 64u * 1024) << "no more than 64 KB are held";
  EXPECT_EQ(written, all.substr(0, written.size()));
  CCommLog::Flush();
  EXPECT_EQ(OnDisk(), all);
}

TEST_F(CommLogHeld, ALogRestartedDropsWhatItHeld) {
  CCommLog::HoldLines(true);
  CCommLog::Append("old\r\n");
  ASSERT_TRUE(CCommLog::Restart());
  CCommLog::Append("new\r\n");
  CCommLog::Flush();
  EXPECT_EQ(OnDisk(), "new\r\n");
}

TEST_F(CommLogHeld, LinesHeldWhenTheProgramEndsAreWritten) {
  EXPECT_EXIT(
      {
        CCommLog::HoldLines(true);
        CCommLog::Append("last\r\n");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(OnDisk(), "last\r\n");
}

// A named pipe or a folder where the log should be: logging is off, and nothing waits on it.
TEST(CommLogOdd, APipeOrAFolderAtTheLogsPathIsNotWritten) {
  const fs::path folder = fs::temp_directory_path() / ("qv-odd-log-" + std::to_string(::getpid()));
  fs::create_directories(folder / "folder");
  const std::string pipe = (folder / "pipe").string();
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const char* before = std::getenv("QV_LOG");
  const std::string kept = before ? before : "";
  for (const std::string& path : {pipe, (folder / "folder").string()}) {
    SCOPED_TRACE(path);
    ::setenv("QV_LOG", path.c_str(), 1);
    EXPECT_FALSE(CCommLog::Restart());
    CCommLog::Append("line\r\n");
  }
  if (before) {
    ::setenv("QV_LOG", kept.c_str(), 1);
  } else {
    ::unsetenv("QV_LOG");
  }
  fs::remove_all(folder);
}

TEST(CommLogStamp, IsTheLocalTimeToTheMillisecond) {
  struct Case {
    int hour, minute, second, millisecond;
    const char* stamp;
  };
  const Case cases[] = {{0, 0, 0, 0, "00:00:00.000 "},
                        {9, 5, 7, 42, "09:05:07.042 "},
                        {23, 59, 59, 999, "23:59:59.999 "}};
  for (const Case& c : cases) {
    testing_support::TestClock clock;
    platform::LocalTime t;
    t.hour = c.hour;
    t.minute = c.minute;
    t.second = c.second;
    t.millisecond = c.millisecond;
    clock.SetLocalTime(t);
    EXPECT_EQ(CCommLog::TimeStamp(), c.stamp);
  }
}

}  // namespace
