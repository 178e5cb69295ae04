/*
 * Checks the motor setup wizard as a user meets it, from the frame's command through its basics
 * and tests pages to the parameter sheet it ends in. SetUp gives the simulated controller replies
 * that make a clean pass, waits for the bus scan and lends the frame its factories. The tests then
 * open the wizard with Open, enter values with Fill and press buttons with Click. Results are read
 * from the widgets and from the commands the controller heard. A question the wizard will ask is
 * announced with Expect before the step that raises it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include "link/CControllerBus.h"
#include "platform/Files.h"
#include "setup/windows/CDlgMotorSetupProp1.h"
#include "setup/windows/CDlgMotorSetupProp2.h"
#include "setup/windows/CKDV20Dlg.h"
#include "setup/windows/CKDV20PageBase.h"
#include "setup/windows/CMotorSetupWizardSheet.h"
#include "setup/windows/CSetupSheetFactory.h"
#include "tests/app/FrameHarness.h"
#include "tests/sim/SimKdv2x.h"
#include "tuning/operations/CMachineMotorSetupWizard.h"
#include "tests/setup/windows/ZeroFilterWindows.h"
#include "tuning/operations/ICurrentFilterWindows.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWizardCommand = 16439;

// The controller is declared before the harness, so it is still alive when the line and the frame
// are destroyed.
class MotorSetupWizardTest : public ::testing::Test {
protected:
  MotorSetupWizardTest() : kdv("KDV20P", 0) {}
  // Replies come before the controller is attached, and the factories only after the scan has
  // ended, so a test starts with a known controller and a bus that is no longer scanning.
  void SetUp() override {
    kdv.Store().Set("MO", std::nullopt, "0");
    kdv.Store().Set("MAXFREQ", std::nullopt, "2");
    kdv.Reply("TUNE4", {"OK"});
    kdv.Reply("DATA", {"DATA1=230.5", "DATA2=3", "DATA3=4096.7", "DATA4=1", "DATA5=0.25", "DATA6=0.5", "DATA7=0.75",
                       "DATA8=1.0"});
    // The reply for a clean pass. A test that wants corrections replaces it before pressing Next.
    kdv.Reply("MTEST", {"Motor test", "PR 4096 4096", "CB11 0 0", ""});
    h.line.Attach(kdv);
    h.MakeFrame();
    ASSERT_TRUE(h.RunUntil([&] { return !h.frame->Bus()->IsScanning(); }, 20000));
    h.frame->SetParameterSheetFactory(&sheets);
    h.frame->SetMotorSetupWizardMaker([](CMainFrame& f) { return new CMotorSetupWizardSheet("Hello", &f, 0); });
    // Remembered before it is replaced below, so that TearDown can put it back for the tests that
    // follow.
    oldFolder_ = platform::ProgramFolder();
    fs::create_directories(fs::path(h.settings.AppFolder()) / "Kaldren2");
    std::ofstream(fs::path(h.settings.AppFolder()) / "Kaldren2" / "RCPI1000.RCP") << "recipe";
    platform::SetProgramFolder(h.settings.AppFolder());
    InstallCurrentFilterWindows(&windows);
  }
  void TearDown() override {
    InstallCurrentFilterWindows(nullptr);
    platform::SetProgramFolder(oldFolder_);
  }
  // The command is a toggle: with a wizard already open this closes it and returns null.
  CMotorSetupWizardSheet* Open() {
    h.frame->Command(kWizardCommand)->trigger();
    return qobject_cast<CMotorSetupWizardSheet*>(h.frame->MotorSetupWizard());
  }
  // Widgets carry their control id as object name, such as "id1169" for 1169. The result is null
  // when no child of type T has that name.
  template <class T>
  T* At(QWidget* in, int id) {
    return in->findChild<T*>(QStringLiteral("id%1").arg(id));
  }
  // Sets all four fields, so an empty string also clears what an earlier attempt left behind.
  void Fill(CMotorSetupWizardSheet* w, const char* mean, const char* peak, const char* poles, const char* pulses) {
    At<QLineEdit>(w, CDlgMotorSetupProp1::kMeanCurrent)->setText(mean);
    At<QLineEdit>(w, CDlgMotorSetupProp1::kPeakCurrent)->setText(peak);
    At<QLineEdit>(w, CDlgMotorSetupProp1::kPoles)->setText(poles);
    At<QLineEdit>(w, CDlgMotorSetupProp1::kPulses)->setText(pulses);
  }
  // Sends a real mouse click, which a disabled button ignores.
  void Click(CMotorSetupWizardSheet* w, int id) { QTest::mouseClick(At<QPushButton>(w, id), Qt::LeftButton); }
  // Asks whether the button itself was hidden, so the answer does not depend on its parent being
  // on screen.
  static bool Shows(CMotorSetupWizardSheet* w, int id) {
    return !w->findChild<QPushButton*>(QStringLiteral("id%1").arg(id))->isHidden();
  }
  // Carries out pending deleteLater calls at once, so a closed wizard or sheet is really destroyed
  // before the test goes on.
  void Gone() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
  // Compares whole commands over all that was heard so far: "MAXFREQ" does not match a command
  // with a value after it, and a command from before the wizard opened counts too.
  bool Heard(const std::string& command) const {
    return std::count(kdv.Commands().begin(), kdv.Commands().end(), command) > 0;
  }

  sim::SimKdv2x kdv;
  apptest::FrameHarness h;
  CSetupSheetFactory sheets;
  ZeroFilterWindows windows;
  std::string oldFolder_;
};

// Searches depth first through the submenus, testing an action before the menu it may carry.
bool InAnyMenu(const QList<QAction*>& actions, const QAction* wanted) {
  for (QAction* action : actions) {
    if (action == wanted) return true;
    if (action->menu() && InAnyMenu(action->menu()->actions(), wanted)) return true;
  }
  return false;
}

TEST_F(MotorSetupWizardTest, TheFramesToggleOpensTheBasicsWithNextAndClosesTheWizardAgain) {
  // The command exists on the frame but is offered in no menu, however deeply nested.
  EXPECT_FALSE(InAnyMenu(h.frame->menuBar()->actions(), h.frame->Command(kWizardCommand)));
  CMotorSetupWizardSheet* wizard = Open();
  ASSERT_NE(wizard, nullptr);
  EXPECT_TRUE(wizard->isVisible());
  EXPECT_FALSE(wizard->isModal());
  EXPECT_EQ(wizard->windowTitle(), "Hello");
  EXPECT_EQ(wizard->CurrentPage(), 0);
  EXPECT_TRUE(Shows(wizard, CMotorSetupWizardSheet::kNext));
  EXPECT_FALSE(Shows(wizard, CMotorSetupWizardSheet::kBack));
  EXPECT_FALSE(Shows(wizard, CMotorSetupWizardSheet::kFinish));
  EXPECT_TRUE(Shows(wizard, CMotorSetupWizardSheet::kCancel));

  h.frame->Command(kWizardCommand)->trigger();
  // The frame forgets the wizard as soon as it closes, while the object itself may wait for
  // deletion. Gone clears that up before the next one opens.
  EXPECT_EQ(h.frame->MotorSetupWizard(), nullptr);
  Gone();
  EXPECT_NE(Open(), nullptr) << "opens again after it closed";
  Click(qobject_cast<CMotorSetupWizardSheet*>(h.frame->MotorSetupWizard()), CMotorSetupWizardSheet::kCancel);
  EXPECT_EQ(h.frame->MotorSetupWizard(), nullptr);
}

TEST_F(MotorSetupWizardTest, ThePeakHintIsThreeTimesTheMeanCurrent) {
  CMotorSetupWizardSheet* wizard = Open();
  auto* hint = At<QLabel>(wizard, CDlgMotorSetupProp1::kPeakHint);
  // A mean of 2.5 gives 2.5 * 3 = 7.50, while empty, zero and non-numeric text give no hint. The
  // final 1 shows that the hint comes back after being blank.
  for (const auto& [typed, shown] : {std::pair{"2.5", "7.50"}, std::pair{"", ""}, std::pair{"0", ""},
                                     std::pair{"abc", ""}, std::pair{"1", "3.00"}}) {
    At<QLineEdit>(wizard, CDlgMotorSetupProp1::kMeanCurrent)->setText(typed);
    EXPECT_EQ(hint->text(), shown) << typed;
    // Guards against a label that keeps the width of a shorter text and cuts the number off.
    EXPECT_GE(hint->width(), hint->sizeHint().width()) << "shown whole: " << typed;
  }
}

TEST_F(MotorSetupWizardTest, NextWithoutTheRequiredFieldsSaysSoAndStays) {
  CMotorSetupWizardSheet* wizard = Open();
  struct Basics {
    const char* mean;
    const char* peak;
    const char* poles;
    const char* pulses;
  };
  // The rows cover a missing mean, missing poles, zeros, poles of 300 and 0.5, and a negative
  // mean, peak and pulses. An empty peak alone is no reason to refuse, as the clean pass below
  // shows.
  const Basics refused[] = {{"", "", "8", ""},      {"2.5", "", "", ""},     {"0", "", "0", ""},
                            {"2.5", "", "300", ""}, {"2.5", "", "0.5", ""},  {"-1", "", "8", ""},
                            {"2.5", "-1", "8", ""}, {"2.5", "", "8", "-4"}};
  for (const Basics& b : refused) {
    Fill(wizard, b.mean, b.peak, b.poles, b.pulses);
    // Announced anew for each row, since each click must raise the question once more.
    h.questions.Expect("Please fill out the required fields!", platform::Answer::Ok);
    Click(wizard, CMotorSetupWizardSheet::kNext);
    EXPECT_EQ(wizard->CurrentPage(), 0) << b.mean << "/" << b.peak << "/" << b.poles << "/" << b.pulses;
  }
  // After all the refusals the operation still stands at 0, so none of them started a test.
  EXPECT_EQ(wizard->Operation()->GetState(), 0);
}

TEST_F(MotorSetupWizardTest, ACleanPassEndsInTheParameterSheetOnItsAutoTuningPage) {
  CMotorSetupWizardSheet* wizard = Open();
  Fill(wizard, "2.5", "", "8", "0");
  Click(wizard, CMotorSetupWizardSheet::kNext);
  // The page turns within the click itself, so no event loop has to run before this check.
  ASSERT_EQ(wizard->CurrentPage(), 1);
  EXPECT_FALSE(wizard->Tests()->isEnabled()) << "greyed while the tests run";
  EXPECT_EQ(At<QLabel>(wizard, CDlgMotorSetupProp2::kStatus)->text(), "Performing tests...");
  EXPECT_TRUE(Shows(wizard, CMotorSetupWizardSheet::kFinish));
  EXPECT_FALSE(At<QPushButton>(wizard, CMotorSetupWizardSheet::kFinish)->isEnabled());
  EXPECT_FALSE(Shows(wizard, CMotorSetupWizardSheet::kNext));
  EXPECT_FALSE(Shows(wizard, CMotorSetupWizardSheet::kBack));
  EXPECT_EQ(wizard->cursor().shape(), Qt::BusyCursor);

  // Hearing MAXFREQ marks the change from the motor tests to the current filter, which the status
  // text must follow.
  ASSERT_TRUE(h.RunUntil([&] { return Heard("MAXFREQ"); }, 60000));
  EXPECT_EQ(At<QLabel>(wizard, CDlgMotorSetupProp2::kStatus)->text(), "Tuning Current Filter...");
  h.questions.Expect("All Done...", platform::Answer::Ok);
  ASSERT_TRUE(h.RunUntil([&] { return h.frame->MotorSetupWizard() == nullptr; }, 60000));
  // The peak was left empty, so it is worked out from the mean: 3 * 2.5 = 7.50, sent with two
  // decimals.
  EXPECT_TRUE(Heard("CP=7.50")) << "three times CA for an empty CP";
  // Only commands that set PR are ruled out. Asking for its value would not match the "PR="
  // prefix.
  EXPECT_TRUE(std::none_of(kdv.Commands().begin(), kdv.Commands().end(),
                           [](const std::string& c) { return c.rfind("PR=", 0) == 0; }));
  EXPECT_TRUE(Heard("CGAIN=1"));
  ASSERT_TRUE(h.frame->IsParameterSheetOpen());
  const auto* sheet = h.frame->findChild<CKDV20Dlg*>();
  ASSERT_NE(sheet, nullptr);
  // The sheet counts as open before it is shown, so its visibility needs a wait of its own.
  ASSERT_TRUE(h.RunUntil([&] { return sheet->isVisible(); }, 8000)) << "once the controller answers";
  EXPECT_TRUE(sheet->Page(4)->isVisible()) << "the Auto Tuning page";
  h.RunFor(300);
  // The toggle closes the sheet here because it is open, and Gone then destroys it while the frame
  // still lives.
  h.frame->ToggleParameterSheet(0, 0);
  h.RunFor(50);
  Gone();
}

// The page keys of a sheet go on only as Next does: with the fields it needs.
TEST_F(MotorSetupWizardTest, CtrlPageDownGoesOnAsNextDoes) {
  CMotorSetupWizardSheet* wizard = Open();
  // Qt matches keyboard shortcuts against the active window, so the wizard is made active before
  // the keys are sent.
  QApplication::setActiveWindow(wizard);
  QLineEdit* mean = At<QLineEdit>(wizard, CDlgMotorSetupProp1::kMeanCurrent);
  Fill(wizard, "", "", "8", "0");
  h.questions.Expect("Please fill out the required fields!", platform::Answer::Ok);
  QTest::keyClick(mean, Qt::Key_PageDown, Qt::ControlModifier);
  EXPECT_EQ(wizard->CurrentPage(), 0) << "no mean current";
  Fill(wizard, "2.5", "", "8", "0");
  QTest::keyClick(mean, Qt::Key_PageDown, Qt::ControlModifier);
  EXPECT_EQ(wizard->CurrentPage(), 1);
  EXPECT_EQ(At<QLabel>(wizard, CDlgMotorSetupProp2::kStatus)->text(), "Performing tests...");
  // Shows that the operation really started and that the key did more than turn the page.
  ASSERT_TRUE(h.RunUntil([&] { return Heard("CA=2.50"); }, 5000)) << "the tests run as after Next";
  // Cancelled early, so the run never reaches its closing question and none has to be announced.
  Click(wizard, CMotorSetupWizardSheet::kCancel);
  Gone();
}

TEST_F(MotorSetupWizardTest, AnOpenSheetIsBroughtToItsAutoTuningPageRatherThanClosed) {
  // Opens the sheet before the wizard, so the wizard finds it already there when it finishes.
  h.frame->ToggleParameterSheet(0, 0);
  const auto* sheet = h.frame->findChild<CKDV20Dlg*>();
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(h.RunUntil([&] { return sheet->isVisible(); }, 8000));
  CMotorSetupWizardSheet* wizard = Open();
  Fill(wizard, "2.5", "", "8", "0");
  Click(wizard, CMotorSetupWizardSheet::kNext);
  h.questions.Expect("All Done...", platform::Answer::Ok);
  ASSERT_TRUE(h.RunUntil([&] { return h.frame->MotorSetupWizard() == nullptr; }, 60000));
  ASSERT_TRUE(h.frame->IsParameterSheetOpen()) << "the sheet stays open";
  // The same object as before, so the sheet was neither closed nor replaced by a second one.
  EXPECT_EQ(h.frame->findChild<CKDV20Dlg*>(), sheet);
  h.RunFor(50);
  EXPECT_TRUE(sheet->Page(4)->isVisible()) << "at the Auto Tuning page";
  h.frame->ToggleParameterSheet(0, 0);
  h.RunFor(50);
  Gone();
}

TEST_F(MotorSetupWizardTest, TheFifthPassGoesBackToTheBasicsWithNextAndTheNormalCursor) {
  // Takes the place of the clean reply from SetUp. Its last figure of 1 asks for a correction at
  // each pass, so the wizard never gets a clean one.
  kdv.Reply("MTEST", {"Motor test", "CB11 0 1", ""});
  CMotorSetupWizardSheet* wizard = Open();
  Fill(wizard, "2.5", "7", "8", "4096");
  h.questions.Expect("Error: Unable to detect motor settings!", platform::Answer::Ok);
  Click(wizard, CMotorSetupWizardSheet::kNext);
  ASSERT_TRUE(h.RunUntil([&] { return wizard->CurrentPage() == 0; }, 60000));
  // One MTEST goes out per pass, so the count must equal the limit exactly, neither stopping early
  // nor trying once more.
  EXPECT_EQ(kdv.Count("MTEST"), CMachineMotorSetupWizard::kMaxPasses);
  EXPECT_TRUE(Shows(wizard, CMotorSetupWizardSheet::kNext));
  EXPECT_FALSE(Shows(wizard, CMotorSetupWizardSheet::kFinish));
  // The busy cursor of the tests page must not remain once the user can type again.
  EXPECT_EQ(wizard->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(MotorSetupWizardTest, CancelDuringTheTestsStopsTheOperation) {
  CMotorSetupWizardSheet* wizard = Open();
  Fill(wizard, "2.5", "", "8", "0");
  Click(wizard, CMotorSetupWizardSheet::kNext);
  // Waits for the first sign of the tests on the line, so that Cancel meets an operation under
  // way.
  ASSERT_TRUE(h.RunUntil([&] { return Heard("CA=2.50"); }, 5000));
  Click(wizard, CMotorSetupWizardSheet::kCancel);
  EXPECT_EQ(h.frame->MotorSetupWizard(), nullptr);
  Gone();
  // Counted after the wizard is destroyed, so whatever comes later was sent without it.
  const std::size_t heard = kdv.Commands().size();
  h.RunFor(500);
  EXPECT_LE(kdv.Commands().size(), heard + 1) << "at most the command already on the line";
  // The motor test comes later in the sequence than CA, so a cancelled run must not have reached
  // it.
  EXPECT_FALSE(Heard("MTEST"));
}

TEST_F(MotorSetupWizardTest, EscapeClosesTheWizardAndAnOpenOneGoesWithTheFrame) {
  CMotorSetupWizardSheet* wizard = Open();
  QTest::keyClick(wizard, Qt::Key_Escape);
  EXPECT_EQ(h.frame->MotorSetupWizard(), nullptr);
  // The first wizard is destroyed before the second is opened, so the two do not overlap.
  Gone();

  wizard = Open();
  Fill(wizard, "2.5", "", "8", "0");
  Click(wizard, CMotorSetupWizardSheet::kNext);
  ASSERT_TRUE(h.RunUntil([&] { return Heard("CA=2.50"); }, 5000));
  // Deletes the frame with the wizard still open and its tests running. Nothing may use the frame
  // after this, and TearDown indeed touches only the filter windows and the program folder.
  h.frame.reset();  // its operation leaves while the bus stands
}

}  // namespace
