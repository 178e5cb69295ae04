/*
 * Plays one whole recipe tuning, from the frame's command to the filter stored in a simulated
 * controller, and checks every stage by files, messages and the commands sent. The stages build on
 * each other: the project supplies the recipe, the identification supplies measurements, the
 * design turns them into PARAMS.BIN, and the last page sends what that file holds. After most
 * clicks the test waits until the current page is enabled again, because the operation works on in
 * the background. To judge one stage, it notes how many commands were sent before the click and
 * looks only at the later ones.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/CMainFrame.h"
#include "app/COnlineEdit.h"
#include "app/CRegistry.h"
#include "platform/Files.h"
#include "tests/app/FrameHarness.h"
#include "tests/app/WhenItOpens.h"
#include "tests/sim/SimKdv2x.h"
#include "tuning/windows/CAutoTuneDialogs.h"
#include "tuning/windows/CCurrentFilterWindows.h"
#include "tuning/windows/CKDV20DolvimarPage2.h"
#include "tuning/windows/CKDV20DolvimarPage3.h"
#include "tuning/windows/CKDV20DolvimarPage4.h"
#include "tuning/windows/CKDV20DolvimarPage5.h"
#include "tuning/windows/CKDV20DolvimarPageStart.h"
#include "tuning/windows/CKDV20DolvimarSheet.h"
#include "tuning/windows/CKDV20NewRCPProjectSheet.h"
#include "tuning/windows/DolvimarSheetMaker.h"

namespace {

namespace fs = std::filesystem;
using Sheet = CKDV20DolvimarSheet;

constexpr int kRecipeTuning = 32839;

// Binary mode keeps line ends and zero bytes as they are. A file that cannot be opened reads as an
// empty string.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The little-endian 32-bit words of a file.
std::vector<std::int32_t> Words(const std::string& path) {
  const std::string bytes = ReadBytes(path);
  std::vector<std::int32_t> words;
  // One to three bytes left over at the end are dropped.
  for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    std::uint32_t w = 0;
    // The lowest byte comes first, so 00 10 00 00 gives 4096. Going through unsigned char stops a
    // byte of 0x80 or more from spreading its sign into the higher bytes.
    for (std::size_t b = 0; b < 4; ++b) w |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + b])) << (8 * b);
    words.push_back(static_cast<std::int32_t>(w));
  }
  return words;
}

template <typename W>
W* Control(QWidget& parent, int id) {
  // Controls are named "id" plus their number. The result is null if no child has that name or if
  // it is of another type.
  return parent.findChild<W*>(QStringLiteral("id%1").arg(id));
}

// A person's whole recipe tuning: the frame on a simulated KDV2x with a
// motor, QV's own wizard over a program folder of the test's own that holds
// the shipped recipe library, and the next-test prompt answered "Always".
class RecipeTuningEndToEndTest : public ::testing::Test {
protected:
  // The order counts: the program folder is filled before the frame is built on it, and the
  // simulated controller has its values and its motor before the frame scans for it. The sheet
  // maker comes last, as the command needs it to start the wizard.
  void SetUp() override {
    const std::string built = std::string(QV_BUILD_PROGRAM_DIR) + "/";
    fs::create_directories(Program() + "RCPLIB");
    fs::create_directories(Location());
    for (const char* file : {"KDV2x.QVC", "TQx3x.QVC", "RCPLIB/Standard.rcp", "RCPLIB/Standard.txt"})
      fs::copy_file(built + file, Program() + file);
    // The shipped current-loop recipes, for the optimisation the identification runs first.
    fs::copy(built + "Kaldren2", Program() + "Kaldren2");
    platform::SetProgramFolder(Program());

    for (const auto& [name, value] : std::vector<std::pair<const char*, const char*>>{
             {"MO", "0"}, {"CP", "5.00"}, {"PR", "4000"}, {"POL", "4"}, {"CB2", "0"}, {"TDIR", "1"},
             {"MAXFREQ", "3"}, {"VFACTOR", "256"}}) {
      kdv.Store().Set(name, std::nullopt, value);
    }
    kdv.Reply("PROGSTAT", {"PROGSTAT=0"});
    kdv.SetPlant(motor);
    h.line.Attach(kdv);
    h.frame = std::make_unique<CMainFrame>(Program(), false);
    // The frame's own pump is stopped, so from here on the test moves things along by waiting in
    // RunUntil.
    h.frame->PumpTimer()->stop();
    ASSERT_TRUE(h.RunUntil([&] { return !h.frame->Bus()->IsScanning(); }, 8000));
    ASSERT_TRUE(h.frame->Bus()->HasController(0));
    // The optimisation's window and the current-loop library, as the program has them.
    filterWindows = std::make_unique<CCurrentFilterWindows>(h.frame.get());
    // Installed as a bare pointer for the whole process, which is why TearDown has to take it out
    // again.
    InstallCurrentFilterWindows(filterWindows.get());
    prompts = std::make_unique<CAutoTuneDialogs>(h.frame.get());
    h.frame->SetRecipeTuningPrompts(prompts.get());
    h.frame->SetRecipeTuningSheetMaker([this](IDolvimarOperation& operation, CMainFrame& frame) {
      IDolvimarSheet* made = CreateDolvimarSheet(operation, frame);
      // The operation sees only the interface. The test keeps the concrete sheet as well, to reach
      // its pages and buttons.
      sheet = dynamic_cast<Sheet*>(made);
      return made;
    });
  }
  // The frame goes first, while the windows, prompts and controller it may still use exist. Only
  // then are the global pointer and the program folder put back for the tests that follow. It also
  // runs after a failed SetUp, when some of these may still be null.
  void TearDown() override {
    h.frame.reset();
    InstallCurrentFilterWindows(nullptr);
    platform::SetProgramFolder(QV_BUILD_PROGRAM_DIR);
  }

  std::string Program() const { return scratch.path().toStdString() + "/prog/"; }
  std::string Location() const { return scratch.path().toStdString() + "/Tune"; }
  std::string Project() const { return Location() + "/Motor1/"; }

  void Click(int id) {
    QPushButton* button = Control<QPushButton>(*sheet, id);
    ASSERT_NE(button, nullptr) << id;
    // A click on a disabled button is ignored without a word, and the test would then fail much
    // later in some wait. Checking here names the button at fault.
    ASSERT_TRUE(button->isEnabled()) << id;
    QTest::mouseClick(button, Qt::LeftButton);
  }
  // The step number has changed by the time the click returns, even if the new page is still busy.
  // Callers therefore follow this with Settled.
  void Next() {
    const int before = sheet->CurrentStep();
    ASSERT_NO_FATAL_FAILURE(Click(Sheet::kNextButton));
    ASSERT_EQ(sheet->CurrentStep(), before + 1);
  }
  // Steps count from 0 and the pages' names do not: step 1 is Page2 and step 4 is Page5.
  QWidget* Page() const {
    QWidget* pages[] = {sheet->PageStart(), sheet->Page2(), sheet->Page3(), sheet->Page4(), sheet->Page5()};
    return pages[sheet->CurrentStep()];
  }
  // The wizard is enabled again once the operation has done its part.
  bool Settled() {
    // The sheet is checked first because the pointer turns null if the wizard is deleted during
    // the wait.
    return h.RunUntil([&] { return sheet && Page()->isEnabled(); }, 60000);
  }
  std::vector<std::string> CommandsSince(std::size_t from) const {
    // Takes the count noted before an action, which must not exceed the present number of
    // commands.
    return {kdv.Commands().begin() + static_cast<long>(from), kdv.Commands().end()};
  }

  QTemporaryDir scratch;
  apptest::FrameHarness h;
  sim::SimPlant::Motor motor{0.5, 20.0, 1.0e9};
  sim::SimKdv2x kdv{"KDV20P", 0};
  std::unique_ptr<CAutoTuneDialogs> prompts;
  std::unique_ptr<CCurrentFilterWindows> filterWindows;
  // Becomes null by itself when the sheet is deleted, which the end of the test relies on.
  QPointer<Sheet> sheet;
};

TEST_F(RecipeTuningEndToEndTest, FromTheCommandThroughTheWizardToTheFilterSentAndSaved) {
  QAction* command = h.frame->Command(kRecipeTuning);
  ASSERT_TRUE(command->isEnabled());
  command->trigger();
  ASSERT_TRUE(h.RunUntil([&] { return !sheet.isNull() && sheet->isVisible(); }, 5000));
  ASSERT_TRUE(Settled());

  // A new project from the shipped recipe.
  apptest::WhenModalOpens<CKDV20NewRCPProjectSheet>([this](CKDV20NewRCPProjectSheet& wizard) {
    wizard.findChild<QLineEdit*>("id1240")->setText("Motor1");
    wizard.findChild<QLineEdit*>("id1237")->setText(QString::fromStdString(Location() + "/Motor1"));
    QTest::mouseClick(Control<QPushButton>(wizard, 12324), Qt::LeftButton);
    // Nested, because the file dialog opens from within the new-project wizard, and set up before
    // the click on 1216 that brings it up.
    apptest::WhenModalOpens<QFileDialog>([this](QFileDialog& dialog) {
      dialog.selectFile(QString::fromStdString(Program() + "RCPLIB/Standard.rcp"));
      QMetaObject::invokeMethod(&dialog, "accept");
    });
    QTest::mouseClick(Control<QPushButton>(wizard, 1216), Qt::LeftButton);
    QTest::mouseClick(Control<QPushButton>(wizard, 12325), Qt::LeftButton);
  });
  // The handler above plays through the whole project wizard during this click, so the files can
  // be checked straight after it.
  ASSERT_NO_FATAL_FAILURE(Click(CKDV20DolvimarPageStart::kNewProject));
  EXPECT_TRUE(fs::exists(Project() + "Motor1.pro"));
  EXPECT_EQ(ReadBytes(Project() + "recipe.rcp"), ReadBytes(Program() + "RCPLIB/Standard.rcp"));
  // The path is stored without the trailing slash that Project() adds.
  EXPECT_EQ(ReadBytes(Program() + "projname.txt"), Location() + "/Motor1");

  // The settings the controller holds.
  ASSERT_NO_FATAL_FAILURE(Next());
  ASSERT_TRUE(Settled());
  ASSERT_EQ(sheet->CurrentStep(), 1);
  EXPECT_FLOAT_EQ(sheet->GetPeakCurrent(), 5.0F);
  EXPECT_EQ(sheet->GetPR(), 4000);
  EXPECT_EQ(sheet->GetPOL(), 4);
  EXPECT_EQ(sheet->GetIntDiv(), 1);
  EXPECT_EQ(sheet->GetTDIR(), 1);
  EXPECT_EQ(sheet->GetBandwidthIndex(), 3);
  // At user access 2 the torques may be chosen.
  Control<COnlineEdit>(*sheet, CKDV20DolvimarPage2::kUserAccess)->setText("2");

  std::size_t heard = kdv.Commands().size();
  ASSERT_NO_FATAL_FAILURE(Next());
  ASSERT_TRUE(Settled());
  // The values go out again even though the controller already holds them. Each must appear
  // somewhere after the click, in whatever order.
  for (const char* write : {"CP=5.00", "PR=4000", "POL=4", "CB2=0", "TDIR=1", "MAXFREQ=3"}) {
    const auto since = CommandsSince(heard);
    EXPECT_NE(std::find(since.begin(), since.end(), write), since.end()) << write;
  }

  // Identify at 100 % and 39 % after the current filter, the next-test prompt answered
  // "Always". Every step test takes the controller's time: the current step a second.
  Control<QCheckBox>(*sheet, CKDV20DolvimarPage3::kCurrentFilter)->setChecked(true);
  Control<QCheckBox>(*sheet, CKDV20DolvimarPage3::kTorque2Check)->setChecked(true);
  Control<COnlineEdit>(*sheet, CKDV20DolvimarPage3::kTorque1)->setText("100");
  Control<COnlineEdit>(*sheet, CKDV20DolvimarPage3::kTorque2)->setText("39");
  // The first start's longest sample time, 1 ms: STIME=0.05 for the tests.
  apptest::ClickWhenShown("id1189");
  heard = kdv.Commands().size();
  ASSERT_NO_FATAL_FAILURE(Click(CKDV20DolvimarPage3::kIdentify));
  EXPECT_TRUE(h.RunUntil([&] { return h.questions.Saw("System Succesfully Identified"); }, 120000))
      << ::testing::PrintToString(h.questions.Texts()) << ::testing::PrintToString(CommandsSince(heard));
  ASSERT_TRUE(Settled());
  EXPECT_TRUE(fs::exists(Project() + "MEASDAT2.TXT"));
  // Success alone is not enough: a timeout or tuning error reported along the way fails the test
  // too.
  for (const std::string& said : h.questions.Texts()) {
    EXPECT_EQ(said.find("Timeout"), std::string::npos) << said;
    EXPECT_EQ(said.find("ITune"), std::string::npos) << said;
  }
  const std::vector<std::string> identification = CommandsSince(heard);
  // The two torques show up in the TTQ values, 398 being about 39 % of 1022.
  for (const char* sent : {"STIME=0.05", "TUNE4", "KPHASE=1", "CGAIN=1", "TTQ=1022", "TTQ=398"})
    EXPECT_NE(std::find(identification.begin(), identification.end(), sent), identification.end()) << sent;
  // The optimised current filter is in the controller.
  EXPECT_NE(kdv.Store().Value("VPAR", 29), "0.0");

  // The design on the library passes for the factor it settles on.
  ASSERT_NO_FATAL_FAILURE(Next());
  ASSERT_TRUE(Settled());
  EXPECT_TRUE(Control<QPushButton>(*sheet, Sheet::kNextButton)->isEnabled())
      << Control<QLabel>(*sheet, CKDV20DolvimarPage4::kInfo)->text().toStdString();
  EXPECT_FALSE(Control<QLabel>(*sheet, CKDV20DolvimarPage4::kInfo)->text().contains("Error"));

  ASSERT_NO_FATAL_FAILURE(Next());
  ASSERT_TRUE(Settled());
  const std::vector<std::int32_t> words = Words(Project() + "PARAMS.BIN");
  // The highest index used below is 29, for the velocity factor, so a shorter file must stop the
  // test here.
  ASSERT_GE(words.size(), 32U);
  const float factor = sheet->Design().GetChosenSampleFactor();
  const float ratio = sheet->Design().GetVfactorRatio();
  std::vector<std::string> expected;
  // Both blocks are sent from the same words. Parameter i comes from word i - 4, so 5 to 27 use
  // words 1 to 23 and word 0 is left out. That makes 23 lines a block, the position block first.
  for (const char* block : {"PPAR", "VPAR"}) {
    for (int i = 5; i <= 27; ++i) {
      const std::int32_t word = words[static_cast<std::size_t>(i - 4)];
      char line[64];
      if (i <= 10) {
        // These six are fixed-point numbers with 4096 as one: a word of 6144 goes out as 1.5000.
        std::snprintf(line, sizeof line, "%s%i=%.4f", block, i, word / 4096.0);
      } else if (i == 21) {
        // The gear, scaled to the controller's own velocity factor.
        std::snprintf(line, sizeof line, "%s%i=%i", block, i, static_cast<int>(static_cast<float>(word) * ratio));
      } else {
        std::snprintf(line, sizeof line, "%s%i=%i", block, i, static_cast<int>(word));
      }
      expected.emplace_back(line);
    }
  }
  char stime[32];
  // The longest sample time, 1 ms, times the chosen factor.
  std::snprintf(stime, sizeof stime, "STIME=%.2f", static_cast<double>(factor));
  // These four follow the 46 parameters in exactly this order, giving 50 commands in all.
  for (const std::string& line : {"VFACTOR=" + std::to_string(words[29]), std::string(stime), std::string("LOAD=1"),
                                  std::string("MS0")})
    expected.push_back(line);

  Control<QCheckBox>(*sheet, CKDV20DolvimarPage5::kPositionFilter)->setChecked(true);
  Control<QCheckBox>(*sheet, CKDV20DolvimarPage5::kVelocityFilter)->setChecked(true);
  // Earlier messages are dropped so that the wait below can only be ended by this send.
  h.questions.Clear();
  heard = kdv.Commands().size();
  ASSERT_NO_FATAL_FAILURE(Click(CKDV20DolvimarPage5::kSendAndSave));
  ASSERT_TRUE(h.RunUntil([&] { return h.questions.Saw("Filter Parameters has been successfully sent"); }, 60000));
  std::vector<std::string> sent = CommandsSince(heard);
  // Only the bare query is removed, since it may come at any moment; an assignment to MO would
  // stay and fail the comparison.
  std::erase(sent, "MO");
  // Compares the whole list, so a missing, extra or misplaced command fails, unlike the looser
  // searches above.
  EXPECT_EQ(sent, expected);
  // "PPAR5=" is six characters long, so what remains is the value, which must have reached the
  // controller's store as sent.
  EXPECT_EQ(kdv.Store().Value("PPAR", 5), expected[0].substr(6));
  ASSERT_TRUE(Settled());

  // Finish: the settings kept, the operation over.
  ASSERT_NO_FATAL_FAILURE(Click(Sheet::kFinishButton));
  ASSERT_TRUE(h.RunUntil([&] { return !h.frame->IsRecipeTuningRunning(); }, 5000));
  // Objects given to deleteLater go only when such events are delivered, so they are delivered by
  // hand before the sheet is expected to be gone.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(sheet.isNull());
  EXPECT_FALSE(command->isChecked());
  std::unique_ptr<QSettings> store = CRegistry::Store();
  EXPECT_EQ(store->value("RCPSHEET/LONGESTSAMPLETIME").toInt(), 1);
  // This is the 2 typed on the settings page, so finishing has kept what the user entered.
  EXPECT_EQ(store->value("RCPSHEET/USERACCESS").toInt(), 2);
}

}  // namespace
