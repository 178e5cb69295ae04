/*
 * Deletes the wizard or the main window after each command of each part of a recipe tuning and
 * checks that everything still comes to an orderly end. An undisturbed run first counts the
 * commands that the part sends. The test then builds a new setup for each chosen step, leads the
 * wizard up to the part, starts it, runs to that step and deletes the victim. One set of helpers
 * knows what to fill in, which button starts a part and when it is over, so the parts before the
 * tested one are played through in the same way.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/CMainFrame.h"
#include "app/COnlineEdit.h"
#include "link/CController.h"
#include "link/CControllerBus.h"
#include "platform/Files.h"
#include "tests/app/FrameHarness.h"
#include "tests/app/LifetimeSteps.h"
#include "tests/app/WhenItOpens.h"
#include "tests/sim/SimKdv2x.h"
#include "tests/tuning/operations/CurrentFilterKit.h"
#include "tuning/windows/CAutoTuneDialogs.h"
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

template <typename W>
W* Control(QWidget& parent, int id) {
  return parent.findChild<W*>(QStringLiteral("id%1").arg(id));
}

enum class Victim { kWizard, kMainWindow };
// What the wizard has the operation do: read the settings as their page
// opens, send them as it is left, identify the system (the current filter
// optimised first, if asked), send the filter.
enum class Part { kSettingsRead, kSettingsSent, kIdentification, kIdentificationWithCurrentFilter, kFilterSent };

struct Row {
  Part part;
  Victim victim;
};

// The recipe tuning's parts on a simulated KDV2x with a motor, with its
// wizard or the main window deleted at each step of each: nothing freed is
// touched, the operation ends, the line falls quiet and no lock stays held.
class RecipeTuningLifetimeTest : public ::testing::TestWithParam<Row> {
protected:
  // The recorder stands in for the current filter's real windows. Its address goes into a
  // process-wide pointer, so the destructor has to take it out before the member is destroyed.
  RecipeTuningLifetimeTest() : filterWindows_(filterRecord_) { InstallCurrentFilterWindows(&filterWindows_); }
  ~RecipeTuningLifetimeTest() override {
    InstallCurrentFilterWindows(nullptr);
    platform::SetProgramFolder(QV_BUILD_PROGRAM_DIR);
  }

  // All that one run needs, with its own folder, frame and controller, so nothing carries over
  // from one deletion to the next. It must stay where it was created, because callbacks keep its
  // address.
  struct Run {
    QTemporaryDir scratch;
    apptest::FrameHarness h;
    sim::SimKdv2x kdv{"KDV20P", 0};
    std::unique_ptr<CAutoTuneDialogs> prompts;
    QPointer<Sheet> sheet;
    // Counts progress by the commands the simulated controller has received. Declared after h and
    // kdv, which it uses, so it is destroyed before them.
    apptest::LifetimeSteps steps{h, [this] { return kdv.Commands().size(); }};
    std::string Program() const { return scratch.path().toStdString() + "/prog/"; }
    std::string Location() const { return scratch.path().toStdString() + "/Tune"; }
    QWidget* Page() const {
      // Steps count from 0, so step 1 is Page2. The sheet must exist when this is called.
      QWidget* pages[] = {sheet->PageStart(), sheet->Page2(), sheet->Page3(), sheet->Page4(), sheet->Page5()};
      return pages[sheet->CurrentStep()];
    }
    bool Settled() {
      // Guards against a deleted sheet before asking for its page.
      return h.RunUntil([&] { return sheet && Page()->isEnabled(); }, 60000);
    }
    void Click(int id) {
      // A missing sheet is treated like a missing button and fails the assertion instead of being
      // followed.
      QPushButton* button = sheet ? Control<QPushButton>(*sheet, id) : nullptr;
      ASSERT_NE(button, nullptr) << id;
      // A disabled button would ignore the click, and the fault would show only as a long wait
      // later.
      ASSERT_TRUE(button->isEnabled()) << id;
      QTest::mouseClick(button, Qt::LeftButton);
    }
  };

  // A new project from the shipped recipe, the wizard led up to the part, the part started.
  static void Prepare(Run& r, Part part) {
    const std::string built = std::string(QV_BUILD_PROGRAM_DIR) + "/";
    fs::create_directories(r.Program() + "RCPLIB");
    fs::create_directories(r.Location());
    for (const char* file : {"KDV2x.QVC", "TQx3x.QVC", "RCPLIB/Standard.rcp", "RCPLIB/Standard.txt"})
      fs::copy_file(built + file, r.Program() + file);
    platform::SetProgramFolder(r.Program());
    for (const auto& [name, value] : std::vector<std::pair<const char*, const char*>>{
             {"MO", "0"}, {"CP", "5.00"}, {"PR", "4000"}, {"POL", "4"}, {"CB2", "0"}, {"TDIR", "1"},
             {"MAXFREQ", "3"}, {"VFACTOR", "256"}}) {
      r.kdv.Store().Set(name, std::nullopt, value);
    }
    r.kdv.Reply("PROGSTAT", {"PROGSTAT=0"});
    if (part == Part::kIdentificationWithCurrentFilter) {
      // The shipped recipe the current-filter library reads at the bandwidth of MAXFREQ=3;
      // the motor answers the current step.
      fs::create_directories(r.Program() + "Kaldren2");
      // Just this one recipe is copied, so a change of MAXFREQ above would need a different file
      // here.
      fs::copy_file(built + "Kaldren2/RCPI1200.RCP", r.Program() + "Kaldren2/RCPI1200.RCP");
    }
    r.kdv.SetPlant(sim::SimPlant::Motor{0.5, 20.0, 1.0e9});
    r.h.line.Attach(r.kdv);
    r.h.frame = std::make_unique<CMainFrame>(r.Program(), false);
    r.h.frame->PumpTimer()->stop();
    ASSERT_TRUE(r.h.RunUntil([&] { return !r.h.frame->Bus()->IsScanning(); }, 8000));
    r.prompts = std::make_unique<CAutoTuneDialogs>(r.h.frame.get());
    r.h.frame->SetRecipeTuningPrompts(r.prompts.get());
    // The callback refers to this run, which therefore has to outlive the frame's use of it.
    r.h.frame->SetRecipeTuningSheetMaker([&r](IDolvimarOperation& operation, CMainFrame& frame) {
      IDolvimarSheet* made = CreateDolvimarSheet(operation, frame);
      r.sheet = dynamic_cast<Sheet*>(made);
      return made;
    });
    r.h.frame->Command(kRecipeTuning)->trigger();
    ASSERT_TRUE(r.h.RunUntil([&] { return !r.sheet.isNull() && r.sheet->isVisible(); }, 5000));
    ASSERT_TRUE(r.Settled());
    // Set up before the New Project click, as the wizard and the file dialog inside it are both
    // answered while that click is handled.
    apptest::WhenModalOpens<CKDV20NewRCPProjectSheet>([&r](CKDV20NewRCPProjectSheet& wizard) {
      wizard.findChild<QLineEdit*>("id1240")->setText("Motor1");
      wizard.findChild<QLineEdit*>("id1237")->setText(QString::fromStdString(r.Location() + "/Motor1"));
      QTest::mouseClick(Control<QPushButton>(wizard, 12324), Qt::LeftButton);
      apptest::WhenModalOpens<QFileDialog>([&r](QFileDialog& dialog) {
        dialog.selectFile(QString::fromStdString(r.Program() + "RCPLIB/Standard.rcp"));
        QMetaObject::invokeMethod(&dialog, "accept");
      });
      QTest::mouseClick(Control<QPushButton>(wizard, 1216), Qt::LeftButton);
      QTest::mouseClick(Control<QPushButton>(wizard, 12325), Qt::LeftButton);
    });
    ASSERT_NO_FATAL_FAILURE(r.Click(CKDV20DolvimarPageStart::kNewProject));
    // On the way to another part, the plain identification is enough and spares the current filter
    // optimisation.
    const Part identification = part == Part::kIdentificationWithCurrentFilter ? part : Part::kIdentification;
    // Plays the parts in order and stops at the wanted one. For kFilterSent, the first three run
    // to their end and the fourth is only started; for kSettingsRead, the very first is started
    // and nothing runs before it.
    for (const Part next : {Part::kSettingsRead, Part::kSettingsSent, identification, Part::kFilterSent}) {
      ASSERT_NO_FATAL_FAILURE(Before(r, next));
      if (next == part) {
        // Marked just before the click, so that steps count from the first command of the tested
        // part and not from the preparations.
        r.steps.Mark();
        ASSERT_NO_FATAL_FAILURE(r.Click(StartButton(next)));
        // Returns with the part still running; the caller decides how far it gets.
        return;
      }
      ASSERT_NO_FATAL_FAILURE(r.Click(StartButton(next)));
      ASSERT_TRUE(r.h.RunUntil([&] { return Done(r, next); }, 120000));
    }
  }
  // What the user fills in before the part starts.
  static void Before(Run& r, Part part) {
    switch (part) {
      case Part::kSettingsRead: return;
      case Part::kSettingsSent:
        Control<COnlineEdit>(*r.sheet, CKDV20DolvimarPage2::kUserAccess)->setText("2");
        return;
      case Part::kIdentification:
      case Part::kIdentificationWithCurrentFilter:
        // The box is set both ways, on or off, so the run does not depend on its state when the
        // page opens.
        Control<QCheckBox>(*r.sheet, CKDV20DolvimarPage3::kCurrentFilter)
            ->setChecked(part == Part::kIdentificationWithCurrentFilter);
        Control<QCheckBox>(*r.sheet, CKDV20DolvimarPage3::kTorque2Check)->setChecked(true);
        Control<COnlineEdit>(*r.sheet, CKDV20DolvimarPage3::kTorque1)->setText("100");
        Control<COnlineEdit>(*r.sheet, CKDV20DolvimarPage3::kTorque2)->setText("39");
        apptest::ClickWhenShown("id1189");  // Always: no prompt before each test
        return;
      case Part::kFilterSent:
        // The design, then the page that sends it.
        for (int step = 3; step <= 4; ++step) {
          // Starts from step 2, where the identification ended. The first pass opens the design at
          // step 3 and the second the sending page at step 4.
          ASSERT_NO_FATAL_FAILURE(r.Click(Sheet::kNextButton));
          ASSERT_TRUE(r.Settled());
          ASSERT_EQ(r.sheet->CurrentStep(), step);
        }
        Control<QCheckBox>(*r.sheet, CKDV20DolvimarPage5::kPositionFilter)->setChecked(true);
        Control<QCheckBox>(*r.sheet, CKDV20DolvimarPage5::kVelocityFilter)->setChecked(true);
        return;
    }
  }
  static int StartButton(Part part) {
    switch (part) {
      case Part::kIdentification:
      case Part::kIdentificationWithCurrentFilter: return CKDV20DolvimarPage3::kIdentify;
      case Part::kFilterSent: return CKDV20DolvimarPage5::kSendAndSave;
      // The settings are read when the start page is left and sent when the next one is, so both
      // start with the same button.
      default: return Sheet::kNextButton;
    }
  }
  // The undisturbed part is over and the wizard takes input again.
  static bool Done(Run& r, Part part) {
    // The step number changes as soon as the button is clicked, so it proves nothing while the
    // page is still disabled.
    if (!r.sheet || !r.Page()->isEnabled()) return false;
    switch (part) {
      case Part::kSettingsRead: return r.sheet->CurrentStep() == 1;
      case Part::kSettingsSent: return r.sheet->CurrentStep() == 2;
      case Part::kIdentification:
      // The identification and the sending stay on their page, so their closing message has to
      // show that they are over.
      case Part::kIdentificationWithCurrentFilter: return r.h.questions.Saw("System Succesfully Identified");
      case Part::kFilterSent: return r.h.questions.Saw("Filter Parameters has been successfully sent");
    }
    return false;
  }
  std::unique_ptr<Run> StartRun() {
    auto run = std::make_unique<Run>();
    // A failed assertion in there ends only Prepare, and a half-prepared run is returned all the
    // same. Callers must check HasFatalFailure before using it.
    Prepare(*run, GetParam().part);
    return run;
  }

  static void Delete(Run& r, Victim victim) {
    switch (victim) {
      // Deleting through the guarded pointer does nothing if the wizard has already gone by itself
      // at this step.
      case Victim::kWizard: delete r.sheet.data(); break;
      case Victim::kMainWindow: r.h.frame.reset(); break;
    }
    // Carries out pending deleteLater calls now, so that any late use of those objects happens
    // inside this run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  static void ExpectAllEnded(Run& r, const std::string& where) {
    // With the main window gone there is no command or operation state left to ask, so the quiet
    // line is the one thing to check.
    if (!r.h.frame) {
      r.steps.ExpectQuiet(where);
      return;
    }
    // The operation may still be waiting for an answer when its wizard disappears, so it is given
    // time to end before the command and the locks are looked at.
    r.steps.ExpectEnds([&] { return !r.h.frame->IsRecipeTuningRunning(); }, 60000, where);
    EXPECT_TRUE(r.h.frame->Command(kRecipeTuning)->isEnabled()) << where << ": a new tuning can start";
    r.steps.ExpectQuiet(where);
    r.steps.ExpectUnlocked(where);
  }

private:
  // Must stay above filterWindows_, which is built on it and has to be destroyed first.
  filtertest::FilterRecord filterRecord_;
  filtertest::RecordingFilterWindows filterWindows_;
};

// If an undisturbed part sends 40 commands, for example, the steps to delete at are drawn from
// those 40. Each gets a freshly prepared run, since a deletion spoils the setup for the next.
TEST_P(RecipeTuningLifetimeTest, DeletingWhatTheOperationPointsAtAtEachStep) {
  std::size_t commands = 0;
  {
    // The inner block ends the counting run, with its frame and folder, before the first disturbed
    // one is set up.
    auto run = StartRun();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(run->h.RunUntil([&] { return Done(*run, GetParam().part); }, 120000));
    commands = run->steps.Sent();
  }
  // With no commands there would be no step to delete at, and the test would pass without having
  // tried anything.
  ASSERT_GT(commands, 0u);
  apptest::LifetimeSteps::ForEach(commands, [&](std::size_t step, const std::string& where) {
    auto run = StartRun();
    // Leaves only this step's function, so a run that was not fully prepared is never driven
    // further.
    if (HasFatalFailure()) return;
    run->steps.RunTo(step, 120000);
    Delete(*run, GetParam().victim);
    ExpectAllEnded(*run, where);
  });
}

// Each of the five parts is paired with both victims, which makes ten tests.
const Row kRows[] = {
    {Part::kSettingsRead, Victim::kWizard},    {Part::kSettingsRead, Victim::kMainWindow},
    {Part::kSettingsSent, Victim::kWizard},    {Part::kSettingsSent, Victim::kMainWindow},
    {Part::kIdentification, Victim::kWizard},  {Part::kIdentification, Victim::kMainWindow},
    {Part::kIdentificationWithCurrentFilter, Victim::kWizard},
    {Part::kIdentificationWithCurrentFilter, Victim::kMainWindow},
    {Part::kFilterSent, Victim::kWizard},      {Part::kFilterSent, Victim::kMainWindow},
};

// Goes into the test's name, so it must be unique for each part and use only letters, digits and
// underscores.
const char* Name(Part part) {
  switch (part) {
    case Part::kSettingsRead: return "settings_read";
    case Part::kSettingsSent: return "settings_sent";
    case Part::kIdentification: return "identification";
    case Part::kIdentificationWithCurrentFilter: return "identification_with_current_filter";
    case Part::kFilterSent: return "filter_sent";
  }
  return "";
}

INSTANTIATE_TEST_SUITE_P(Operations, RecipeTuningLifetimeTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           // The first row becomes
                           // recipe_tuning_settings_read_deleting_the_wizard.
                           return std::string("recipe_tuning_") + Name(info.param.part) + "_deleting_" +
                                  (info.param.victim == Victim::kWizard ? "the_wizard" : "the_main_window");
                         });

}  // namespace
