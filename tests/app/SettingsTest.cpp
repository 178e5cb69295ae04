/*
 * Checks how the frame's settings are loaded from the store, corrected and saved again. Each test
 * writes raw values to a scratch store, loads a CFrameSettings from it and compares what the
 * getters give. The auto-tune numbers are not part of that object: Load and Save move them between
 * the store and the global VitalValues(), so the tests have to set and reset that global
 * themselves. The last tests cover a store that refuses to be written.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <unistd.h>

#include <QDir>
#include <QSettings>

#include "app/CFrameSettings.h"
#include "app/CRegistry.h"
#include "tests/app/FrameHarness.h"
#include "tests/support/ScriptedQuestions.h"
#include "tests/support/WriteCases.h"
#include "tuning/AutoTuneValues.h"

namespace {

class SettingsTest : public ::testing::Test {
protected:
  // Ones differ from three of the four defaults and from the values most tests expect, so a Load
  // that leaves the global untouched shows up. The destructor puts the global back for tests that
  // follow.
  SettingsTest() { VitalValues() = AutoTuneValues{1, 1, 1, 1}; }
  ~SettingsTest() override { VitalValues() = AutoTuneValues{}; }

  // Writes past CFrameSettings, so values it would not save itself can be stored. sync() puts them
  // out before another store object reads them.
  void Store(const QString& key, const QVariant& value) {
    auto store = CRegistry::Store();
    store->setValue(key, value);
    store->sync();
  }
  QString Stored(const QString& key) { return CRegistry::Store()->value(key).toString(); }
  // Load is given the program folder, which it uses for folder settings that are absent or no
  // longer exist.
  CFrameSettings Loaded() {
    CFrameSettings s(app);
    s.Load();
    return s;
  }

  // Members are built in this order: app is taken from scratch, so scratch must stay first.
  apptest::ScratchSettings scratch;
  std::string app = scratch.AppFolder();
};

TEST_F(SettingsTest, AFirstStartTakesTheDefaults) {
  const CFrameSettings s = Loaded();
  EXPECT_EQ(s.GetControllerFamily(), "KDV2xx");
  EXPECT_EQ(s.GetControllerAddress(), 0);
  EXPECT_EQ(s.GetStartPort(), 1);
  EXPECT_EQ(s.IsStatusWindowShown(), 1);
  const CFrameSettings::Bars& bars = s.GetBars();
  EXPECT_EQ(bars.toolbar + bars.appBar + bars.docBar + bars.statusBar, 4);
  for (const std::string& folder : {s.GetDocumentPath(), s.GetSetupPath(), s.GetProfilePath(), s.GetRecipePath(),
                                    s.GetDolvimarProject()})
    EXPECT_EQ(folder, app);
  const AutoTuneValues& v = VitalValues();
  EXPECT_EQ(v.vitalPr, 8192u);
  EXPECT_EQ(v.vitalCp, 200u);
  EXPECT_EQ(v.vitalTs, 100u);
  EXPECT_EQ(v.vitalMaxFreq, 2u);
  EXPECT_EQ(s.GetTransferFlags(), 0u);
}

// One raw stored value and the number that must come out of Load. QVariant lets a case store text
// where a number belongs.
struct NumberCase {
  const char* key;
  QVariant stored;
  std::uint32_t expected;
  const char* legend;
};

void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.key << ": " << c.legend; }

// Adds the parameter to the existing fixture, which is a plain one, so both kinds of test share
// the same store handling.
class SettingsNumberTest : public SettingsTest, public ::testing::WithParamInterface<NumberCase> {};

// Maps a store key to the getter or global that holds its value. An unknown key gives 0xDEAD,
// which no case expects, so a mistyped key fails rather than passes.
std::uint32_t Read(const CFrameSettings& s, const std::string& key) {
  if (key == "COMPORT") return s.GetStartPort();
  if (key == "ADDRESS") return s.GetControllerAddress();
  if (key == "APPBAR") return s.GetBars().appBar;
  if (key == "STATUSBAR") return s.GetBars().statusBar;
  if (key == "ControllerStatus") return s.IsStatusWindowShown();
  if (key == "TUNE/VITALTS") return VitalValues().vitalTs;
  if (key == "TUNE/VITALPR") return VitalValues().vitalPr;
  if (key == "TUNE/VITALCP") return VitalValues().vitalCp;
  if (key == "GETSEND/USERREGS") return s.GetTransferFlags();
  return 0xDEAD;
}

TEST_P(SettingsNumberTest, OutOfRangeOrUnreadableValuesTakeTheirDefault) {
  const NumberCase& c = GetParam();
  Store(c.key, c.stored);
  EXPECT_EQ(Read(Loaded(), c.key), c.expected) << c.legend;
}

// The cases sit at and just beyond the limits. Values must not wrap: 300 cut to a byte would be
// 44, and 4294967297 cut to 32 bits would be 1, both valid addresses, yet both must give the
// default 0. For GETSEND/USERREGS the stored 1 is an on/off value and comes back as the kUserRegs
// flag.
INSTANTIATE_TEST_SUITE_P(
    Ranges, SettingsNumberTest,
    ::testing::Values(NumberCase{"COMPORT", 9, 1, "above 8"}, NumberCase{"COMPORT", 0, 1, "below 1"},
                      NumberCase{"COMPORT", 8, 8, "the last port"}, NumberCase{"ADDRESS", 300, 0, "above a byte"},
                      NumberCase{"ADDRESS", 255, 255, "the highest address"},
                      NumberCase{"ADDRESS", -1, 0, "negative: above every maximum"},
                      NumberCase{"ADDRESS", "twelve", 0, "not a number"},
                      NumberCase{"ADDRESS", "4294967297", 0, "beyond 32 bits"},
                      NumberCase{"APPBAR", 2, 2, "floating"}, NumberCase{"STATUSBAR", 2, 1, "above 1"},
                      NumberCase{"ControllerStatus", 0, 0, "hidden at the last close"},
                      NumberCase{"TUNE/VITALTS", 10, 100, "below 20"}, NumberCase{"TUNE/VITALPR", 50000, 50000, "top"},
                      NumberCase{"TUNE/VITALCP", 2229, 200, "above 2228"},
                      NumberCase{"GETSEND/USERREGS", 1, CFrameSettings::kUserRegs, "bit 2"}));

// A known family is recognised in any case and keeps the spelling it was stored with; "tqn3x" is
// not turned into "TQN3x".
TEST_F(SettingsTest, FamiliesAreKeptInAnyCaseAndOthersBecomeKDV2xx) {
  for (const auto& [stored, expected] : std::vector<std::pair<QString, std::string>>{
           {"tqn3x", "tqn3x"}, {"TQW35x", "TQW35x"}, {"KDV1xx", "KDV2xx"}, {"", "KDV2xx"}}) {
    Store("CONTROLLER", stored);
    EXPECT_EQ(Loaded().GetControllerFamily(), expected) << stored.toStdString();
  }
}

TEST_F(SettingsTest, AVanishedFolderFallsBackToTheProgramFolder) {
  const QString gone = scratch.Folder() + "/gone";
  // The folder is made and then removed, so the stored path is well formed and fails only because
  // nothing is there.
  QDir().mkpath(gone);
  Store("DOCUMENTPATH", gone + "/");
  Store("SETUPPATH", scratch.Folder() + "/");
  QDir(gone).removeRecursively();
  CFrameSettings s = Loaded();
  EXPECT_EQ(s.GetDocumentPath(), app);
  EXPECT_EQ(s.GetSetupPath(), scratch.Folder().toStdString() + "/") << "a folder that is there stays";
  // Saving writes the corrected folder, so the vanished one is gone from the store too.
  s.Save(1);
  EXPECT_EQ(Stored("DOCUMENTPATH").toStdString(), app);
}

TEST_F(SettingsTest, ASaveAndLoadKeepsEveryValue) {
  // Both folders must exist, or the load at the end would replace them with the program folder.
  QDir().mkpath(scratch.Folder() + "/docs");
  QDir().mkpath(scratch.Folder() + "/sets");
  CFrameSettings s = Loaded();
  s.SetControllerFamily("TQN3x");
  s.SetControllerAddress(37);
  s.SetDocumentPath(scratch.Folder().toStdString() + "/docs/");
  s.SetSetupPath(scratch.Folder().toStdString() + "/sets/");
  s.SetStatusWindowShown(false);
  s.SetBars({0, 2, 0, 1});
  VitalValues() = AutoTuneValues{12000, 150, 250, 1};
  // The start port has no setter here; it is the argument of Save, so 6 must come back as the
  // start port.
  s.Save(6);
  // Clears the global, so the numbers checked below can only have come from the store.
  VitalValues() = AutoTuneValues{};

  const CFrameSettings back = Loaded();
  EXPECT_EQ(back.GetControllerFamily(), "TQN3x");
  EXPECT_EQ(back.GetControllerAddress(), 37);
  EXPECT_EQ(back.GetStartPort(), 6) << "the port that was open";
  EXPECT_EQ(back.GetDocumentPath(), s.GetDocumentPath());
  EXPECT_EQ(back.GetSetupPath(), s.GetSetupPath());
  EXPECT_EQ(back.IsStatusWindowShown(), 0);
  EXPECT_EQ(back.GetBars().toolbar, 0);
  EXPECT_EQ(back.GetBars().appBar, 2);
  EXPECT_EQ(back.GetBars().docBar, 0);
  EXPECT_EQ(back.GetBars().statusBar, 1);
  EXPECT_EQ(VitalValues().vitalPr, 12000u);
  EXPECT_EQ(VitalValues().vitalCp, 150u);
  EXPECT_EQ(VitalValues().vitalTs, 250u);
  EXPECT_EQ(VitalValues().vitalMaxFreq, 1u);
}

// A store in a folder the user may not write: every writer fails at exit,
// and the user hears it once, with the folder and the reason.
TEST_F(SettingsTest, AStoreThatCannotBeWrittenIsSaidOnceWithItsFolderAndWhy) {
  namespace fs = std::filesystem;
  testing_support::ScriptedQuestions questions;
  const fs::path folder = fs::temp_directory_path() / ("qv_locked_settings_" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  CRegistry::SetStoreFolder(QString::fromStdString(folder.string()));
  fs::permissions(folder, fs::perms(0555));
  // Permission bits do not hold back root, so the saves run as another user; otherwise a test run
  // as root would write the file after all.
  testing_support::AsOtherUser([&] {
    Loaded().Save(1);
    Loaded().Save(2);
  });
  // Write permission is needed again before the folder can be cleaned up at the end.
  fs::permissions(folder, fs::perms(0755));
  EXPECT_FALSE(fs::exists(folder / "Velantro32.ini")) << "nothing could be stored";
  // Two failed saves, one message: the second failure is not reported again.
  ASSERT_EQ(questions.Texts().size(), 1u) << ::testing::PrintToString(questions.Texts());
  EXPECT_EQ(questions.Texts().front(),
            "The settings could not be stored.\r\n" + folder.string() + ": " +
                std::make_error_code(std::errc::permission_denied).message());
  // The store folder is a global setting, so it goes back to the scratch folder before the locked
  // one is deleted.
  CRegistry::SetStoreFolder(scratch.Folder());
  fs::remove_all(folder);
}

TEST_F(SettingsTest, AStoreThatCanBeWrittenSaysNothing) {
  testing_support::ScriptedQuestions questions;
  Loaded().Save(1);
  EXPECT_TRUE(questions.Texts().empty());
  EXPECT_EQ(Stored("COMPORT"), "1");
}

}  // namespace
