/*
 * Checks a settings page by acting on its controls and comparing the commands a simulated
 * controller hears. A test fills the controller's store, connects, opens the page, notes how many
 * commands were heard so far, then acts, settles and looks at what came after that mark. Online, a
 * change goes out as a command; offline, it stays in the parameter set and marks the sheet. The
 * two optimisation fixtures also swap the process-wide program folder and install filter windows,
 * one with a recording library and one with the real one, and undo both afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "parameters/CParameter.h"
#include "platform/Files.h"
#include "setup/windows/CDlgKdv2xManInit.h"
#include "setup/windows/CKDV20Proppage2.h"
#include "tests/setup/windows/KDV20PageFixture.h"
#include "tests/app/WhenItOpens.h"
#include "tests/libs/kaldren2/ExpectedITune.h"
#include "tests/tuning/operations/CurrentFilterKit.h"
#include "tuning/windows/CCurrentFilterWindows.h"
#include "tuning/windows/COptimizeCurrentFilterDlg.h"

namespace {

namespace fs = std::filesystem;
using apptest::Click;
using apptest::KDV20PagesTest;
using apptest::Type;

// Takes the texts top to bottom with their leading spaces, so a comparison checks order and
// padding as well as the numbers.
QStringList Items(QComboBox* list) {
  QStringList items;
  for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
  return items;
}

// The real progress window over the recording library's place.
class FilterWindows : public filtertest::RecordingFilterWindows {
public:
  FilterWindows() : RecordingFilterWindows(record) {}
  std::unique_ptr<ICurrentFilterProgress> CreateProgressWindow() override {
    auto window = std::make_unique<COptimizeCurrentFilterDlg>(nullptr);
    // The caller owns the window through the returned pointer. This copy is only borrowed: it is
    // not cleared when the window goes, so use it only while an optimisation still holds the
    // window.
    shown = window.get();
    return window;
  }
  std::uint16_t RunITune(std::int32_t intDiv) override {
    // The bar is read before the base class runs, so the value shows how far it had come when the
    // library was called. It is -1 if no window was created by then.
    timeBarAtTune = shown ? shown->findChild<QProgressBar*>("id1435")->value() : -1;
    return RecordingFilterWindows::RunITune(intDiv);
  }
  filtertest::FilterRecord record;
  COptimizeCurrentFilterDlg* shown = nullptr;
  int timeBarAtTune = -1;
};

// Holds the page under test and opens it for the cases below. At and Settle are public because the
// lambdas in Change get the fixture from outside and could not call protected members.
class KDV20BasicPageTest : public KDV20PagesTest {
public:
  using KDV20PagesTest::Settle;
  template <class T>
  T* At(int id) {
    return Control<T>(page, id);
  }
  // Values that the page should read must be in the store before this call. A failed ASSERT leaves
  // only the function it stands in, so both steps here, and the callers of Show, are wrapped to
  // stop the test as well.
  void Show(bool online = true) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    ASSERT_NO_FATAL_FAILURE(Open(page, online));
  }

protected:
  CKDV20Proppage2 page;
};

TEST_F(KDV20BasicPageTest, ShownReadsThePwmBitFirstThenItsPage) {
  kdv.Store().Set("KPHASE", std::nullopt, "150");
  kdv.Store().Set("HALL", std::nullopt, "2");
  kdv.Store().Set("ET", std::nullopt, "6");
  kdv.Store().Set("HL", std::nullopt, "1");
  kdv.Store().Set("INDEX", std::nullopt, "1");
  kdv.Store().Set("INITTYPE", std::nullopt, "1");
  kdv.Store().Set("MAXFREQ", std::nullopt, "3");
  kdv.Store().Set("CB", 2, "1");
  ASSERT_NO_FATAL_FAILURE(Connect());
  // Marked after connecting and before opening, so the command at this index is the first one the
  // page itself causes.
  const std::size_t before = Heard();
  ASSERT_NO_FATAL_FAILURE(Open(page, true));
  // Guards the index used on the next line, and requires at least one more command after the
  // first.
  ASSERT_GT(Heard(), before + 1);
  EXPECT_EQ(kdv.Commands()[before], "CB2") << "the PWM bit is read before the page";

  EXPECT_EQ(At<COnlineEdit>(1057)->text(), "150");
  EXPECT_EQ(At<QComboBox>(1309)->currentIndex(), 2);
  EXPECT_EQ(At<QComboBox>(1095)->currentText(), "Serial 15 bit abs.");
  EXPECT_TRUE(At<QRadioButton>(1113)->isChecked()) << "active level high";
  EXPECT_FALSE(At<QRadioButton>(1227)->isChecked());
  EXPECT_TRUE(At<QRadioButton>(1106)->isChecked()) << "index on";
  EXPECT_TRUE(At<QRadioButton>(1111)->isChecked()) << "mixed field";
  EXPECT_TRUE(At<QPushButton>(CKDV20Proppage2::kSetup)->isEnabled());
  EXPECT_TRUE(At<QRadioButton>(CKDV20Proppage2::kPwm5)->isChecked());
  EXPECT_FALSE(At<QRadioButton>(CKDV20Proppage2::kPwm20)->isChecked());
  QComboBox* bandwidth = At<QComboBox>(CKDV20Proppage2::kBandwidth);
  // These are the 20 kHz entries divided by four: 400 gives 100, 1000 gives 250, 1600 gives 400,
  // and 650 gives 162.5, shown as 163. MAXFREQ is a place in the list and not a frequency, so the
  // stored 3 selects 300.
  EXPECT_EQ(Items(bandwidth), QStringList({"  100", "  163", "  250", "  300", "  400"}));
  EXPECT_EQ(bandwidth->currentIndex(), 3);
  EXPECT_TRUE(At<QPushButton>(CKDV20Proppage2::kOptimize)->isEnabled() == false)
      << "no optimisation without its windows";
  EXPECT_EQ(sheet.lastSlot, 2);
  EXPECT_EQ(sheet.busy, 0);
  EXPECT_TRUE(h.questions.Texts().empty()) << "every parameter of the page is known";
}

// One user change, and the single command it sends online.
struct Change {
  const char* name;
  std::function<void(KDV20BasicPageTest&)> act;
  // Compared as a whole, so an extra, missing or reordered write fails the case. An empty list
  // means that nothing may be sent.
  std::vector<std::string> sent;
};

class BasicChanges : public KDV20BasicPageTest, public ::testing::WithParamInterface<Change> {};

TEST_P(BasicChanges, SendOneCommandOnline) {
  ASSERT_NO_FATAL_FAILURE(Show());
  // Marked after the page has been shown, so the commands of its first read are not counted
  // against the change.
  const std::size_t before = Heard();
  GetParam().act(*this);
  Settle();
  EXPECT_EQ(WritesSince(before), GetParam().sent);
  EXPECT_FALSE(sheet.modified);
}

// Calling activated(n) emits the signal of a user's pick without moving the list's current index,
// so the 3 in HALL=3 is the signal's argument. The last argument of the macro makes the test names
// from Change::name, which must therefore be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Controls, BasicChanges,
    ::testing::Values(
        Change{"an_edit", [](KDV20BasicPageTest& t) { Type(t.At<COnlineEdit>(1050), "8"); }, {"POL=8"}},
        Change{"an_untouched_edit",
               [](KDV20BasicPageTest& t) {
                 // Return in a field whose text was not altered finishes the edit without a
                 // change, and must send nothing.
                 t.At<COnlineEdit>(1050)->setFocus();
                 QTest::keyClick(t.At<COnlineEdit>(1050), Qt::Key_Return);
               },
               {}},
        Change{"the_hall_list", [](KDV20BasicPageTest& t) { t.At<QComboBox>(1309)->activated(3); }, {"HALL=3"}},
        Change{"the_encoder_list", [](KDV20BasicPageTest& t) { t.At<QComboBox>(1095)->activated(7); }, {"ET=7"}},
        Change{"the_level", [](KDV20BasicPageTest& t) { Click(t.At<QRadioButton>(1113)); }, {"HL=1"}},
        Change{"the_index", [](KDV20BasicPageTest& t) { Click(t.At<QRadioButton>(1106)); }, {"INDEX=1"}},
        Change{"the_initialisation", [](KDV20BasicPageTest& t) { Click(t.At<QRadioButton>(1112)); },
               {"INITTYPE=2"}},
        Change{"the_bandwidth_at_5kHz",
               [](KDV20BasicPageTest& t) {
                 // The PWM choice is settled before the bandwidth is picked, which fixes the order
                 // of the two expected writes: CB2=1, then MAXFREQ=2.
                 Click(t.At<QRadioButton>(CKDV20Proppage2::kPwm5));
                 t.Settle();
                 t.At<QComboBox>(CKDV20Proppage2::kBandwidth)->activated(2);
               },
               {"CB2=1", "MAXFREQ=2"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KDV20BasicPageTest, ThePwmChoiceRefillsTheBandwidthListAndKeepsItsPlace) {
  kdv.Store().Set("MAXFREQ", std::nullopt, "4");
  ASSERT_NO_FATAL_FAILURE(Show());
  QComboBox* bandwidth = At<QComboBox>(CKDV20Proppage2::kBandwidth);
  EXPECT_EQ(Items(bandwidth), QStringList({"  400", "  650", "1000", "1200", "1600"}));
  // Index 4 is the last entry, 1600 at 20 kHz. The two clicks below swap the texts under that
  // index, to 400 and back to 1600, while the index stays.
  ASSERT_EQ(bandwidth->currentIndex(), 4);
  Click(At<QRadioButton>(CKDV20Proppage2::kPwm5));
  EXPECT_FALSE(At<QRadioButton>(CKDV20Proppage2::kPwm20)->isChecked());
  EXPECT_EQ(bandwidth->currentText(), "  400") << "the same index at a quarter of the frequency";
  Click(At<QRadioButton>(CKDV20Proppage2::kPwm20));
  EXPECT_EQ(bandwidth->currentText(), "1600");
  Settle();
  // 20 kHz is stored as 0 and 5 kHz as 1, so the store must end with the later of the two clicks.
  EXPECT_EQ(kdv.Store().Value("CB", 2), "0");
}

TEST_F(KDV20BasicPageTest, OfflineAChangeOnlyMarksTheSheet) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  // Marked before the page opens, unlike in the online cases, so the final comparison also proves
  // that opening offline sends nothing.
  const std::size_t before = Heard();
  ASSERT_NO_FATAL_FAILURE(Open(page, false));
  Click(At<QRadioButton>(CKDV20Proppage2::kPwm5));
  EXPECT_EQ(set->Find("CB")->GetIntAt(2), 1);
  EXPECT_TRUE(sheet.modified);
  EXPECT_FALSE(At<QPushButton>(CKDV20Proppage2::kOptimize)->isEnabled()) << "never offline";
  Settle();
  EXPECT_EQ(Heard(), before);
}

// Runs with initialisation types for which the page has no visible button. Types 1 and 2 belong to
// the buttons 1111 and 1112, as the tests above show; for 3, 4 and 5 none of the three may be
// checked.
class UnofferedInitialisation : public KDV20BasicPageTest, public ::testing::WithParamInterface<int> {};

TEST_P(UnofferedInitialisation, ChecksNoVisibleChoiceAndNoSetup) {
  kdv.Store().Set("INITTYPE", std::nullopt, std::to_string(GetParam()));
  ASSERT_NO_FATAL_FAILURE(Show());
  for (int id : {1105, 1111, 1112}) EXPECT_FALSE(At<QRadioButton>(id)->isChecked()) << id;
  EXPECT_FALSE(At<QPushButton>(CKDV20Proppage2::kSetup)->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Types, UnofferedInitialisation, ::testing::Values(3, 4, 5));

TEST_F(KDV20BasicPageTest, MixedFieldSetupSendsTheNineValuesInOrderEvenUnchanged) {
  kdv.Store().Set("INITTYPE", std::nullopt, "1");
  // Each element gets a value of its own, ten times its index, so two swapped elements would show
  // up in the expected commands.
  for (int i = 1; i <= 9; ++i) kdv.Store().Set("IP", i, std::to_string(10 * i));
  ASSERT_NO_FATAL_FAILURE(Show());
  // The page's read fills the values the dialog shows.
  for (int i = 1; i <= 9; ++i) set->Find("IP")->SetFromTextAt(i, std::to_string(10 * i));
  const std::size_t before = Heard();
  std::string shownFirst;
  // Arranged before the click, because the dialog opens while the click is being handled.
  apptest::WhenItOpens("IDOK", [&](QWidget& dialog) {
    shownFirst = dialog.findChild<QLineEdit*>("id1537")->text().toStdString();
  });
  QTest::mouseClick(At<QPushButton>(CKDV20Proppage2::kSetup), Qt::LeftButton);
  Settle();
  EXPECT_EQ(shownFirst, "10");
  EXPECT_EQ(WritesSince(before), (std::vector<std::string>{"IP1=10", "IP2=20", "IP3=30", "IP4=40", "IP5=50",
                                                           "IP6=60", "IP7=70", "IP8=80", "IP9=90"}));
}

TEST_F(KDV20BasicPageTest, MixedFieldSetupOfflineTakesTheTypedValueAndMarksTheSheet) {
  ASSERT_NO_FATAL_FAILURE(Connect());
  // Put into the parameter set and not into the controller's store, since an offline page reads
  // nothing from the controller. Type 1 is the mixed field, for which Setup is enabled.
  set->Find("INITTYPE")->SetInt(1);
  ASSERT_NO_FATAL_FAILURE(Open(page, false));
  const std::size_t before = Heard();
  // The field ids have a gap: id1537 shows element 1, yet element 9 is id1546 and not id1545. An
  // id cannot be worked out by adding the index to the first one.
  apptest::WhenItOpens("IDOK", [](QWidget& dialog) { dialog.findChild<QLineEdit*>("id1546")->setText("250"); });
  QTest::mouseClick(At<QPushButton>(CKDV20Proppage2::kSetup), Qt::LeftButton);
  EXPECT_EQ(set->Find("IP")->GetTextAt(9), "250");
  EXPECT_TRUE(sheet.modified);
  Settle();
  EXPECT_EQ(Heard(), before);
}

TEST(CDlgKdv2xManInit, OnlyOkTakesWhatWasTyped) {
  CDlgKdv2xManInit dialog;
  dialog.SetField(5, "7");
  // exec() blocks until the dialog closes, so the typing and the reject are queued first and run
  // inside its event loop. Without them the test would never return.
  QTimer::singleShot(0, [&] {
    dialog.findChild<QLineEdit*>("id1541")->setText("99");
    dialog.reject();
  });
  dialog.exec();
  EXPECT_EQ(dialog.Field(5), "7");
}

// The optimisation from the page, with the recipes where it looks for them.
class KDV20OptimizeTest : public KDV20BasicPageTest {
protected:
  void SetUp() override {
    // The store and the canned replies are set before the page is shown, so they are in place for
    // its first read.
    kdv.Store().Set("MO", std::nullopt, "0");
    kdv.Reply("TUNE4", {"OK"});
    kdv.Reply("DATA", filtertest::kData);
    ASSERT_NO_FATAL_FAILURE(Show());
    oldFolder_ = platform::ProgramFolder();
    fs::create_directories(fs::path(h.settings.AppFolder()) / "Kaldren2");
    // One word is enough as content here, because RunITune goes to the recording class and not to
    // the real library.
    std::ofstream(fs::path(h.settings.AppFolder()) / "Kaldren2" / "RCPI1000.RCP") << "recipe";
    platform::SetProgramFolder(h.settings.AppFolder());
    InstallCurrentFilterWindows(&windows);
    page.SetOnline(true);
    // The page was first shown before the windows were installed. Marking it unread and showing it
    // again makes it read once more, now with the windows there, and SetUp waits for that read to
    // end.
    page.MarkUnread();
    page.hide();
    page.show();
    ASSERT_TRUE(h.RunUntil([&] { return page.IsRead(); }, 5000));
  }
  void TearDown() override {
    // The installed pointer refers to a member of this fixture. That member is destroyed before
    // the page, which belongs to the base class, so the pointer has to be withdrawn here.
    InstallCurrentFilterWindows(nullptr);
    platform::SetProgramFolder(oldFolder_);
  }
  FilterWindows windows;
  std::string oldFolder_;
};

TEST_F(KDV20OptimizeTest, SendsTheNewFilterThenReadsThePageAgain) {
  QPushButton* optimize = At<QPushButton>(CKDV20Proppage2::kOptimize);
  ASSERT_TRUE(optimize->isEnabled());
  const std::size_t before = Heard();
  QTest::mouseClick(optimize, Qt::LeftButton);
  EXPECT_TRUE(page.IsOptimizing());
  EXPECT_FALSE(page.isEnabled()) << "the page waits for the optimisation";
  // The click only starts the optimisation. The progress window comes later, so the test has to
  // keep the event loop running until it exists.
  ASSERT_TRUE(h.RunUntil([&] { return windows.shown != nullptr; }, 5000)) << "once the controller is passive";
  EXPECT_EQ(windows.shown->windowTitle(), "Optimizing Current Filter");
  auto* timer = windows.shown->findChild<QTimer*>("timeBarTimer");
  ASSERT_TRUE(timer && timer->isActive()) << "the time bar runs while the controller tests";
  // timeout is a private signal of QTimer and cannot be called directly. Invoking it by name gives
  // two ticks without waiting for the interval.
  QMetaObject::invokeMethod(timer, "timeout");
  QMetaObject::invokeMethod(timer, "timeout");
  // Both conditions are needed, because the end of the optimisation is followed by a new read of
  // the page.
  ASSERT_TRUE(h.RunUntil([&] { return !page.IsOptimizing() && page.IsRead(); }, 20000));
  EXPECT_EQ(windows.record.iTuneCalls, std::vector<int>{1}) << "20 kHz";
  EXPECT_EQ(windows.timeBarAtTune, COptimizeCurrentFilterDlg::kTimeBarEnd) << "stopped before the library runs";
  const std::vector<std::string> writes = WritesSince(before);
  ASSERT_FALSE(writes.empty());
  EXPECT_EQ(writes.front(), "VPAR0=2.0");
  EXPECT_EQ(writes.back(), "CGAIN=1");
  EXPECT_TRUE(page.isEnabled());
  EXPECT_EQ(sheet.busy, 0) << "the wait cursor is cleared";
  const auto& heard = kdv.Commands();
  const auto written = std::find(heard.begin(), heard.end(), "CGAIN=1");
  // The search starts at the CGAIN write, so a CB2 read from before it does not count. The whole
  // text must match, which tells the read CB2 from a write such as CB2=1.
  EXPECT_NE(std::find(written, heard.end(), "CB2"), heard.end()) << "the page is read again";
  EXPECT_EQ(At<COnlineEdit>(1054)->text().toDouble(), 1.0) << "the page shows what the optimisation wrote";
}

TEST_F(KDV20OptimizeTest, ASheetThatGoesEndsTheOptimisationWithoutHearingFromIt) {
  QTest::mouseClick(At<QPushButton>(CKDV20Proppage2::kOptimize), Qt::LeftButton);
  ASSERT_TRUE(page.IsOptimizing());
  // Taken while the optimisation runs, so an equal value after Detach shows that the sheet was not
  // told of the end.
  const int busy = sheet.busy;
  page.Detach();
  EXPECT_FALSE(page.IsOptimizing());
  EXPECT_EQ(sheet.busy, busy) << "a sheet that went is not called";
  // Gives work that is still queued the chance to start a read before the check.
  Settle();
  EXPECT_FALSE(page.IsReading()) << "no read of a page whose sheet went";
}


// The optimisation once with the real current-loop library and the shipped recipes, in a
// program folder of its own.
class KDV20RealLibraryOptimizeTest : public KDV20BasicPageTest {
protected:
  void SetUp() override {
    kdv.Store().Set("MO", std::nullopt, "0");
    // With CB2 at 0 the 20 kHz list applies, and its first entry is 400, which matches the 400 Hz
    // measurement below.
    kdv.Store().Set("MAXFREQ", std::nullopt, "0");
    kdv.Store().Set("CB", 2, "0");
    kdv.Reply("TUNE4", {"OK"});
    // The library's own measurement fixture: 400 Hz, IntDiv 1.
    kdv.Reply("DATA", {"DATA1=1000.0", "DATA2=1", "DATA3=1000", "DATA4=1", "DATA5=5", "DATA6=51", "DATA7=105.2",
                       "DATA8=161.04"});
    oldFolder_ = platform::ProgramFolder();
    work_ = fs::path(h.settings.AppFolder()) / "Kaldren2";
    fs::create_directories(work_);
    // The recipes are copied because the library's result file is later read from this same
    // folder; the build's own folder stays as it was.
    for (const auto& recipe : fs::directory_iterator(fs::path(QV_BUILD_PROGRAM_DIR) / "Kaldren2"))
      if (recipe.path().extension() == ".RCP") fs::copy_file(recipe.path(), work_ / recipe.path().filename());
    // Installed before the page comes: it offers Optimize only then.
    InstallCurrentFilterWindows(&windows);
    ASSERT_NO_FATAL_FAILURE(Show());
    // After the command list is read from the build's program folder.
    platform::SetProgramFolder(h.settings.AppFolder());
  }
  void TearDown() override {
    InstallCurrentFilterWindows(nullptr);
    platform::SetProgramFolder(oldFolder_);
  }
  // The words of the library's result file.
  std::vector<std::int32_t> ResultWords() const {
    // A file that cannot be opened gives an empty list, which the size check in the test reports.
    std::ifstream in(work_ / "PARAMS.BIN", std::ios::binary);
    std::vector<std::int32_t> words;
    std::array<unsigned char, 4> b{};
    // Puts the words together lowest byte first, whatever the byte order of the machine. The top
    // byte is widened to unsigned before the shift, as it may reach the sign bit: four bytes of
    // 0xFF give -1. A tail shorter than four bytes is dropped.
    while (in.read(reinterpret_cast<char*>(b.data()), 4))
      words.push_back(static_cast<std::int32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24));
    return words;
  }
  CCurrentFilterWindows windows{nullptr};
  fs::path work_;
  std::string oldFolder_;
};

TEST_F(KDV20RealLibraryOptimizeTest, SendsTheWordsTheLibraryWroteAsVparAndPpar) {
  int timeBar = 0, stepBar = 0, stepsEnd = 0;
  // Looked at every tick: the bars move between the lines.
  const auto watch = [&] {
    // The real windows class hands out no pointer to its progress window, so it is looked for
    // among the top-level widgets. It may be absent at a tick, and the highest values are kept in
    // locals because they are needed after it has closed.
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* window = qobject_cast<COptimizeCurrentFilterDlg*>(w);
      if (!window) continue;
      timeBar = std::max(timeBar, window->findChild<QProgressBar*>("id1435")->value());
      stepBar = std::max(stepBar, window->findChild<QProgressBar*>("id1434")->value());
      stepsEnd = window->findChild<QProgressBar*>("id1434")->maximum();
    }
  };
  const std::size_t before = Heard();
  QPushButton* optimize = At<QPushButton>(CKDV20Proppage2::kOptimize);
  ASSERT_TRUE(optimize->isEnabled());
  QTest::mouseClick(optimize, Qt::LeftButton);
  ASSERT_TRUE(page.IsOptimizing());
  ASSERT_TRUE(h.RunUntil(
      [&] {
        watch();
        return !page.IsOptimizing() && page.IsRead();
      },
      30000));

  EXPECT_FALSE(h.questions.Saw("ITune results")) << "the library tuned without a flag";
  const std::vector<std::int32_t> words = ResultWords();
  ASSERT_EQ(words.size(), 8u);
  EXPECT_EQ(words, std::vector<std::int32_t>(kaldren2_expected::Words.begin(), kaldren2_expected::Words.end()))
      << "the library saw the controller's measurement and the 400 Hz recipe";
  // Words 1..7 go to elements 0, 1, 2, 3, 4, 28, 29; the first three are gains in 1/4096.
  const int elements[] = {0, 1, 2, 3, 4, 28, 29};
  std::vector<std::string> expected;
  for (const char* group : {"VPAR", "PPAR"}) {
    for (int j = 0; j < 7; ++j) {
      // Word 0 is skipped: it is compared with the expected words above but not looked for among
      // the commands. Both groups must carry the same seven words.
      const std::int32_t word = words[static_cast<std::size_t>(j + 1)];
      // The equals sign belongs to the searched text, otherwise VPAR2 would also match VPAR28 and
      // VPAR29.
      const std::string head = group + std::to_string(elements[j]) + "=";
      const auto sent = std::find_if(kdv.Commands().begin() + static_cast<long>(before), kdv.Commands().end(),
                                     [&](const std::string& c) { return c.rfind(head, 0) == 0; });
      ASSERT_NE(sent, kdv.Commands().end()) << head;
      const double value = std::stod(sent->substr(head.size()));
      // A gain travels as decimal text, so it is scaled back and rounded before the comparison.
      // For example, a word of 8192 is sent as 2.0, and 2.0 * 4096 gives 8192 again. The other
      // four words are sent unscaled.
      EXPECT_EQ(j < 3 ? std::lround(value * 4096) : std::lround(value), word) << *sent;
    }
  }
  EXPECT_EQ(timeBar, COptimizeCurrentFilterDlg::kTimeBarEnd);
  EXPECT_EQ(stepsEnd, 16);
  // Two groups of seven words make 14. The bar is only sampled between events, so its last steps
  // up to 16 may go unseen and are not required.
  EXPECT_GE(stepBar, 14) << "a step for each word sent";
}

}  // namespace
