/*
 * Writes parameter sets to text files and reads them back, covering good files, unreadable paths,
 * odd files, bad lines and a missing target folder. The fixture builds a set from a bus and gives
 * each test a folder that is removed afterwards. Tests compare whole sets by turning them into
 * text before and after a read, so an unwanted change to anything in that text is noticed. Reading
 * fills an existing set, and its result tells whether the file was loaded.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include "link/CControllerBus.h"
#include "parameters/CParameter.h"
#include "parameters/CParameters.h"
#include "platform/Files.h"
#include "setup/CSetTextFile.h"
#include "tests/link/LinkTestKit.h"
#include "tests/support/BadSetLines.h"
#include "tests/support/OddFiles.h"
#include "tests/support/ScriptedQuestions.h"

namespace {

namespace fs = std::filesystem;

class CSetTextFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    platform::SetProgramFolder(QV_BUILD_PROGRAM_DIR);
    link.MakeBus();
    set = link.bus->CreateCommandList("KDV2xx", 1);
    ASSERT_NE(set, nullptr);
    // The process id keeps test processes that run at the same time out of each other's folder.
    folder = fs::temp_directory_path() / ("qv_settext_" + std::to_string(::getpid()));
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }

  static std::string Text(const CParameters& s, bool shortForm = false) {
    std::ostringstream out;
    s.WriteSetText(out, shortForm);
    return out.str();
  }
  std::string Path(const char* name) const { return (folder / name).string(); }
  static void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // Moves the set away from its defaults, with a name, a whole number, a fraction and one indexed
  // entry, so that a set that was reset or not read shows a different text.
  void Vary() {
    set->SetName("Axis 7");
    set->Find("PE")->SetFromText("1234");
    set->Find("KP")->SetFromText("2.5");
    set->Find("R")->SetIntAt(3, -77);
  }

  // Declared before the set so that it is destroyed after it: the bus that made the set outlives
  // it.
  linktest::LinkHarness link;
  std::unique_ptr<CParameters> set;
  fs::path folder;
};

TEST_F(CSetTextFileTest, WhatIsWrittenReadsBackIntoADefaultSetByteForByte) {
  Vary();
  ASSERT_TRUE(CSetTextFile::Write(Path("a.set"), *set, false));
  std::unique_ptr<CParameters> fresh = link.bus->CreateCommandList("KDV2xx", 1);
  // Without this difference the final comparison would pass even if the read did nothing.
  ASSERT_NE(Text(*fresh), Text(*set));
  ASSERT_EQ(CSetTextFile::Read(Path("a.set"), *fresh), CSetTextFile::Load::kLoaded);
  EXPECT_EQ(Text(*fresh), Text(*set));
  EXPECT_EQ(fresh->GetName(), "Axis 7");
}

struct UnreadableCase {
  const char* legend;
  // A function rather than a fixed path, because the test's folder is known only once the fixture
  // has been set up.
  std::function<std::string(const std::string& folder)> make;  // the path to read
  CSetTextFile::Load result;
};

// GoogleTest finds this by its name and prints the legend in place of the raw bytes of the case.
void PrintTo(const UnreadableCase& c, std::ostream* out) { *out << c.legend; }

class UnreadableSetText : public CSetTextFileTest, public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableSetText, LeavesTheSetAsItWas) {
  Vary();
  const std::string before = Text(*set);
  EXPECT_EQ(CSetTextFile::Read(GetParam().make(folder.string()), *set), GetParam().result);
  EXPECT_EQ(Text(*set), before);
}

INSTANTIATE_TEST_SUITE_P(
    CSetTextFile, UnreadableSetText,
    ::testing::Values(
        UnreadableCase{"Missing", [](const std::string& f) { return f + "/none.set"; },
                       CSetTextFile::Load::kCannotOpen},
        UnreadableCase{"AFolder",
                       [](const std::string& f) {
                         // A folder that carries the name of a set file exists, so the expected
                         // failure is kCannotRead and not kCannotOpen.
                         fs::create_directory(f + "/sub.set");
                         return f + "/sub.set";
                       },
                       CSetTextFile::Load::kCannotRead}),
    [](const auto& info) { return std::string(info.param.legend); });

class OddSetFile : public CSetTextFileTest, public ::testing::WithParamInterface<testing_support::OddFile> {};

TEST_P(OddSetFile, IsRefusedUnreadWithItsReason) {
  const testing_support::OddFile& odd = GetParam();
  testing_support::OddFileFolder place(odd.legend);
  const fs::path path = place / "odd.set";
  odd.make(path);
  // Created after the file and before the read, so it is already in place if the read should block
  // on a pipe.
  const testing_support::PipeWatchdog watchdog(path);
  Vary();
  const std::string before = Text(*set);
  std::string reason;
  // Starts at the value ruled out below, so the test fails if the read never ran.
  CSetTextFile::Load result = CSetTextFile::Load::kLoaded;
  testing_support::AsCaseUser(odd, [&] { result = CSetTextFile::Read(path.string(), *set, &reason); });
  EXPECT_FALSE(watchdog.HadToUnblock()) << "the read waited on the pipe";
  EXPECT_NE(result, CSetTextFile::Load::kLoaded);
  EXPECT_EQ(reason, odd.reason);
  EXPECT_EQ(Text(*set), before);
}

INSTANTIATE_TEST_SUITE_P(CSetTextFile, OddSetFile, ::testing::ValuesIn(testing_support::OddFiles()),
                         [](const auto& info) { return std::string(info.param.legend); });

class BadLineInASetFile : public CSetTextFileTest,
                          public ::testing::WithParamInterface<testing_support::BadSetLine> {};

TEST_P(BadLineInASetFile, IsSaidAndTheRestIsRead) {
  // Must exist before the read, which reports the bad line as a question that this object records.
  testing_support::ScriptedQuestions questions;
  // The bad line stands between two good ones: PE shows that reading worked before it, and KP that
  // it went on after it.
  Write(Path("bad.set"), testing_support::SetTextAround("[KDV20]", "PE=9", GetParam(), "KP=2.5"));
  EXPECT_EQ(CSetTextFile::Read(Path("bad.set"), *set), CSetTextFile::Load::kLoaded);
  // Comparing the whole list also fails on a second message or on none.
  EXPECT_EQ(questions.Texts(), std::vector<std::string>{testing_support::kUnknownCommand + GetParam().shown});
  EXPECT_EQ(set->Find("PE")->GetInt(), 9);
  EXPECT_EQ(set->Find("KP")->GetDouble(), 2.5);
}

INSTANTIATE_TEST_SUITE_P(CSetTextFile, BadLineInASetFile, ::testing::ValuesIn(testing_support::BadSetLines()),
                         [](const auto& info) { return std::string(info.param.legend); });

TEST_F(CSetTextFileTest, AWriteIntoAMissingFolderFails) {
  EXPECT_FALSE(CSetTextFile::Write(Path("nofolder/a.set"), *set, false));
  // The failed write must not have created the folder on its way.
  EXPECT_FALSE(fs::exists(Path("nofolder")));
}

}  // namespace
