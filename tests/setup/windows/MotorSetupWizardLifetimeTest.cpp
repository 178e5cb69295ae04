/*
 * Runs the motor setup wizard to its end once to count the commands sent after Next, then runs it
 * again with the wizard, one of its pages or the main window deleted at a step of that count.
 * StartRun prepares the controller's replies, the frame and the recipe folder, and leaves the
 * wizard just past Next. Finished recognises the undisturbed end, while ExpectAllEnded accepts the
 * several ends a disturbed run can have and closes what is still open. Both endings of the wizard
 * are covered, the clean one and the one where it gives up.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include "app/CMainFrame.h"
#include "link/CController.h"
#include "link/CControllerBus.h"
#include "machines/CMachineList.h"
#include "platform/Files.h"
#include "setup/windows/CDlgMotorSetupProp1.h"
#include "setup/windows/CDlgMotorSetupProp2.h"
#include "setup/windows/CKDV20PageBase.h"
#include "setup/windows/CMotorSetupWizardSheet.h"
#include "setup/windows/CSetupSheetFactory.h"
#include "tests/app/FrameHarness.h"
#include "tests/app/LifetimeSteps.h"
#include "tests/sim/SimKdv2x.h"
#include "tests/setup/windows/ZeroFilterWindows.h"
#include "tuning/operations/CMachineMotorSetupWizard.h"
#include "tuning/operations/ICurrentFilterWindows.h"

// The motor setup wizard's tests on the simulated line, with the wizard or
// the main window deleted at each step of them: nothing freed is touched,
// the operation ends, the line falls quiet and no lock stays held.
namespace {

namespace fs = std::filesystem;

constexpr int kWizardCommand = 16439;

// OK to whatever is asked.
class AgreeingQuestions : public platform::IQuestions {
public:
  platform::Answer Ask(const std::string&, const std::string&, platform::Buttons buttons, platform::Icon) override {
    // A question with Yes and No buttons has no Ok to press, so it gets Yes.
    return buttons == platform::Buttons::YesNo || buttons == platform::Buttons::YesNoCancel ? platform::Answer::Yes
                                                                                            : platform::Answer::Ok;
  }
};

enum class Victim { kWizard, kBasicsPage, kTestsPage, kMainWindow };

struct Row {
  Victim victim;
  // Every motor test asks for a correction: the wizard gives up after the
  // last pass and goes back to its basics, where it stays open.
  bool givesUp = false;
};

// The program folder and the filter windows are set outside the fixture's own objects, so the
// destructor puts the folder back and removes the windows before filter_ is destroyed.
class MotorSetupWizardLifetimeTest : public ::testing::TestWithParam<Row> {
protected:
  MotorSetupWizardLifetimeTest() : programFolder_(platform::ProgramFolder()) { InstallCurrentFilterWindows(&filter_); }
  ~MotorSetupWizardLifetimeTest() override {
    InstallCurrentFilterWindows(nullptr);
    platform::SetProgramFolder(programFolder_);
  }

  // The controller is declared first and so outlives the harness attached to it. The counter in
  // steps holds a pointer to this object, so a Run must stay where it was created.
  struct Run {
    sim::SimKdv2x kdv{"KDV20P", 0};
    apptest::FrameHarness h;
    AgreeingQuestions agreeing;
    std::size_t baseline = 0;
    apptest::LifetimeSteps steps{h, [this] { return kdv.Commands().size(); }};
  };

  // The wizard open from its command, the basics filled in, Next.
  std::unique_ptr<Run> StartRun() {
    auto run = std::make_unique<Run>();
    Run& r = *run;
    // The stored values and replies are in place before the controller is attached, so the first
    // scan already meets them.
    r.kdv.Store().Set("MO", std::nullopt, "0");
    r.kdv.Store().Set("MAXFREQ", std::nullopt, "2");
    r.kdv.Reply("TUNE4", {"OK"});
    r.kdv.Reply("DATA", {"DATA1=230.5", "DATA2=3", "DATA3=4096.7", "DATA4=1", "DATA5=0.25", "DATA6=0.5",
                         "DATA7=0.75", "DATA8=1.0"});
    // This reply chooses the ending: "CB11 0 1" asks for a correction at each pass, while "CB11 0
    // 0" lets the wizard go on to a clean end.
    if (GetParam().givesUp) r.kdv.Reply("MTEST", {"Motor test", "CB11 0 1", ""});
    else r.kdv.Reply("MTEST", {"Motor test", "PR 4096 4096", "CB11 0 0", ""});
    r.h.line.Attach(r.kdv);
    r.h.MakeFrame();
    // An EXPECT rather than an ASSERT, because ASSERT cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(r.h.RunUntil([&] { return !r.h.frame->Bus()->IsScanning(); }, 20000));
    r.h.frame->SetParameterSheetFactory(&sheets_);
    r.h.frame->SetMotorSetupWizardMaker([](CMainFrame& f) { return new CMotorSetupWizardSheet("Hello", &f, 0); });
    fs::create_directories(fs::path(r.h.settings.AppFolder()) / "Kaldren2");
    // The temporary stream is closed at the end of the statement, so the recipe is on disk before
    // the program folder points to it.
    std::ofstream(fs::path(r.h.settings.AppFolder()) / "Kaldren2" / "RCPI1000.RCP") << "recipe";
    platform::SetProgramFolder(r.h.settings.AppFolder());
    platform::SetQuestions(&r.agreeing);
    // The number of machines the frame runs without the wizard, against which Ended judges whether
    // the wizard's own are gone.
    r.baseline = r.h.frame->Machines()->LiveCount();
    r.h.frame->Command(kWizardCommand)->trigger();
    QWidget* wizard = r.h.frame->MotorSetupWizard();
    // Without a wizard the run goes back unmarked, and the undisturbed part of the test asserts on
    // this first.
    if (!wizard) return run;
    const std::pair<int, const char*> fields[] = {{CDlgMotorSetupProp1::kMeanCurrent, "2.5"},
                                                  {CDlgMotorSetupProp1::kPoles, "8"},
                                                  {CDlgMotorSetupProp1::kPulses, "0"}};
    for (const auto& [id, text] : fields) wizard->findChild<QLineEdit*>(QString("id%1").arg(id))->setText(text);
    // Marked between filling the fields and pressing Next, so opening the wizard does not count as
    // a step.
    r.steps.Mark();
    wizard->findChild<QPushButton*>(QString("id%1").arg(CMotorSetupWizardSheet::kNext))->click();
    return run;
  }
  // The agreeing questions are destroyed before the harness, so its own are put back here. The
  // frame is already null when the main window was the victim.
  static void EndRun(Run& r) {
    platform::SetQuestions(&r.h.questions);
    if (r.h.frame) r.h.frame->SetParameterSheetFactory(nullptr);
  }
  // Needs a living frame, and gives null when no wizard is open.
  static CMotorSetupWizardSheet* Wizard(Run& r) {
    return qobject_cast<CMotorSetupWizardSheet*>(r.h.frame->MotorSetupWizard());
  }
  // The undisturbed run's end: the wizard closed, or given up and waiting.
  bool Finished(Run& r) const {
    CMotorSetupWizardSheet* wizard = Wizard(r);
    if (!GetParam().givesUp) return !wizard;
    return wizard && wizard->Operation()->GetState() == 0 && wizard->CurrentPage() == 0;
  }
  // The parameter sheet the wizard ends in polls its page for as long as it shows.
  bool Ended(Run& r) const {
    // A wizard still standing counts as ended only in a row that gives up, once its operation is
    // back at state 0.
    if (CMotorSetupWizardSheet* wizard = Wizard(r)) return GetParam().givesUp && wizard->Operation()->GetState() == 0;
    if (!r.h.frame->IsParameterSheetOpen()) return r.h.frame->Machines()->LiveCount() <= r.baseline;
    const auto pages = r.h.frame->findChildren<CKDV20PageBase*>();
    const auto polls = static_cast<std::size_t>(
        std::count_if(pages.begin(), pages.end(), [](CKDV20PageBase* page) { return page->IsPolling(); }));
    // One extra machine is allowed for each polling page: with a baseline of 2 and one page
    // polling, up to 3 may be alive.
    return r.h.frame->Machines()->LiveCount() <= r.baseline + polls;
  }

  // Looks up the wizard through the frame, so the frame must still exist. Deleting a page leaves
  // its wizard standing, with the operation under way.
  static void Delete(Run& r, Victim victim) {
    CMotorSetupWizardSheet* wizard = Wizard(r);
    switch (victim) {
      case Victim::kWizard: delete wizard; break;
      case Victim::kBasicsPage:
        if (wizard) delete wizard->Basics();
        break;
      case Victim::kTestsPage:
        if (wizard) delete wizard->Tests();
        break;
      case Victim::kMainWindow:
        r.h.frame->SetParameterSheetFactory(nullptr);
        // Leaves the frame pointer null, which ExpectAllEnded and EndRun check before they use it.
        r.h.frame.reset();
        break;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // The sheet the wizard ends in, or the wizard that gave up, is closed
  // before the line must fall quiet.
  void ExpectAllEnded(Run& r, const std::string& where) const {
    // With the frame gone there is no wizard, sheet or machine list left to ask, so only the line
    // is checked.
    if (!r.h.frame) {
      r.steps.ExpectQuiet(where);
      return;
    }
    r.steps.ExpectEnds([&] { return Ended(r); }, 60000, where);
    // The toggle would open a sheet if none were there, hence the test before it.
    if (r.h.frame->IsParameterSheetOpen()) r.h.frame->ToggleParameterSheet(0, 0);
    if (r.h.frame->MotorSetupWizard()) r.h.frame->CloseMotorSetupWizard();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    r.steps.ExpectQuiet(where);
    r.steps.ExpectUnlocked(where);
  }

  CSetupSheetFactory sheets_;
  ZeroFilterWindows filter_;
  std::string programFolder_;
};

TEST_P(MotorSetupWizardLifetimeTest, DeletingWhatTheWizardPointsAtAtEachStep) {
  std::size_t commands = 0;
  {
    auto run = StartRun();
    ASSERT_NE(run->h.frame->MotorSetupWizard(), nullptr);
    ASSERT_TRUE(run->h.RunUntil([&] { return Finished(*run); }, 60000));
    commands = run->steps.Sent();
    EndRun(*run);
  }
  ASSERT_GT(commands, 0u);
  apptest::LifetimeSteps::ForEach(commands, [&](std::size_t step, const std::string& where) {
    auto run = StartRun();
    run->steps.RunTo(step, 60000);
    const Victim victim = GetParam().victim;
    // A clean run closes its wizard by itself, so at a late step there may be no wizard or page
    // left to delete. The main window is there at any step.
    if (run->h.frame->MotorSetupWizard() || victim == Victim::kMainWindow) Delete(*run, victim);
    ExpectAllEnded(*run, where);
    EndRun(*run);
  });
}

const char* Name(Victim victim) {
  switch (victim) {
    case Victim::kWizard: return "the_wizard";
    case Victim::kBasicsPage: return "its_basics_page";
    case Victim::kTestsPage: return "its_tests_page";
    case Victim::kMainWindow: return "the_main_window";
  }
  return "";
}

// Four victims with two endings each make eight rows. A row without the second field takes the
// clean ending.
const Row kRows[] = {
    {Victim::kWizard},           {Victim::kBasicsPage},       {Victim::kTestsPage},
    {Victim::kMainWindow},       {Victim::kWizard, true},     {Victim::kBasicsPage, true},
    {Victim::kTestsPage, true},  {Victim::kMainWindow, true},
};

INSTANTIATE_TEST_SUITE_P(Operations, MotorSetupWizardLifetimeTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           return std::string(info.param.givesUp ? "motor_setup_wizard_that_gives_up_deleting_"
                                                                 : "motor_setup_wizard_deleting_") +
                                  Name(info.param.victim);
                         });

}  // namespace
