/*
 * Runs an auto tune, a current-filter optimisation or both against a simulated controller, and
 * repeats the run with one chosen object deleted at successive commands on the line. A first,
 * undisturbed run counts the commands. For each step StartRun then builds a fresh Run, opens the
 * page alone or in the sheet and clicks its start button, Delete removes the victim, and
 * ExpectAllEnded waits for the operation to stop. The fixture changes process-wide hooks, folders
 * and tuning values, and puts them back when it goes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include <QCheckBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "link/CController.h"
#include "link/CControllerBus.h"
#include "machines/CMachineList.h"
#include "platform/Files.h"
#include "setup/windows/CKDV20PageBase.h"
#include "setup/windows/CKDV20Dlg.h"
#include "setup/windows/CKDV20Proppage2.h"
#include "setup/windows/CSetupSheetFactory.h"
#include "setup/windows/KDV20Pages.h"
#include "tests/app/LifetimeSteps.h"
#include "tests/app/ModalAnswers.h"
#include "tests/tuning/operations/CurrentFilterKit.h"
#include "tests/setup/windows/KDV20PageFixture.h"
#include "tests/sim/SimKdv2x.h"
#include "tests/sim/SimPlant.h"
#include "tuning/AutoTuneValues.h"
#include "tuning/operations/ICurrentFilterWindows.h"
#include "tuning/windows/CSaveResetTuneDLG.h"
#include "tuning/windows/CTuneProppage.h"
#include "tuning/windows/KDV20TuningPages.h"

// The long operations of the tuning windows on a simulated motor, with each
// object they point at deleted at each step on the simulated line: nothing
// freed is touched (the address sanitizer says so), the operation ends, the
// line falls quiet and no lock stays held.
namespace {

using apptest::kAddress;

constexpr int kBasicTab = 1, kAutoTuningTab = 4;

constexpr sim::SimPlant::Motor kMotor{0.5, 20.0, 150.0};

// OK to every prompt of a tune, Save to its last question.
bool AnswerTune(QWidget& window) {
  return apptest::ModalAnswers::Click(window, qobject_cast<CSaveResetTuneDLG*>(&window) ? "id4" : "IDOK");
}

// The page on its own; in the online sheet, its page on show, or the sheet
// by the frame's command or, while it takes input, by its own Close.
enum class Victim { kPage, kSheetPage, kSheet, kSheetClosed, kMainWindow };
// The auto tune may run the current-filter optimisation as one of its steps.
enum class Operation { kAutoTune, kAutoTuneWithCurrentFilter, kCurrentFilter };

// The auto tune with the current filter counts as a tune: it starts from the tuning page with the
// tune button, and differs by one checkbox.
bool Tunes(Operation operation) { return operation != Operation::kCurrentFilter; }

struct Row {
  Operation operation;
  Victim victim;
};

class TuningLifetimeTableTest : public ::testing::TestWithParam<Row> {
protected:
  // The initialisers save the process-wide values before a run can change them. The filter windows
  // are built on filterRecord_, so that member has to stay declared ahead of filterWindows_.
  TuningLifetimeTableTest()
      : vital_(VitalValues()), directory_(platform::CurrentDirectory()), programFolder_(platform::ProgramFolder()),
        filterWindows_(filterRecord_) {
    InstallCurrentFilterWindows(&filterWindows_);
    SetKDV20TuningPageMaker(CreateKDV20TuningPage);
  }
  // The body runs before the members are destroyed, so the hook to filterWindows_ is cleared while
  // that object still exists.
  ~TuningLifetimeTableTest() override {
    SetKDV20TuningPageMaker(nullptr);
    InstallCurrentFilterWindows(nullptr);
    platform::SetProgramFolder(programFolder_);
    platform::SetCurrentDirectory(directory_);
    VitalValues() = vital_;
  }

  // The order of the members matters, as they are destroyed from the last to the first: a page on
  // its own goes before the set and the sheet stub it points at, then the frame, and the simulated
  // controller last.
  struct Run {
    sim::SimKdv2x kdv{"KDV20P", kAddress};
    apptest::FrameHarness h;
    apptest::SheetStub sheet;
    std::unique_ptr<CParameters> set;
    std::unique_ptr<CKDV20PageBase> own;  // a page on its own; in the sheet, the sheet's
    // Turns null by itself when the page is deleted, by whichever owner, and so tells the rest of
    // the test that the page has gone.
    QPointer<CKDV20PageBase> page;
    std::function<bool(CKDV20PageBase&)> running;
    std::size_t baseline = 0;
    // The lambda keeps this, so a Run must not be copied or moved once made; StartRun holds it by
    // unique_ptr for that.
    apptest::LifetimeSteps steps{h, [this] { return kdv.Commands().size(); }, kAddress};
  };

  // The tuning page on the simulated motor, the tune started.
  static void AutoTune(Run& r) {
    r.kdv.SetPlant(kMotor);
    r.kdv.Store().Set("PR", std::nullopt, "4000");
    r.kdv.Store().Set("CP", std::nullopt, "9.0");
    // The cast is unchecked: it is right because Tunes chooses the page type and this test by the
    // same operation.
    r.running = [](CKDV20PageBase& page) { return static_cast<CTuneProppage&>(page).IsTuning(); };
  }
  // The basic page with the recipe the library reads, the optimisation started.
  static void CurrentFilter(Run& r) {
    r.kdv.Reply("TUNE4", {"OK"});
    r.kdv.Reply("DATA", filtertest::kData);
    r.running = [](CKDV20PageBase& page) { return static_cast<CKDV20Proppage2&>(page).IsOptimizing(); };
  }
  // Where the library looks for its recipe, once the frame has read its own files.
  static void PlaceRecipe(Run& r) {
    const std::filesystem::path folder = std::filesystem::path(r.h.settings.AppFolder()) / "Kaldren2";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "RCPI1000.RCP") << "recipe";
    // The program folder is process-wide and outlives the run; the fixture's destructor restores
    // it.
    platform::SetProgramFolder(r.h.settings.AppFolder());
  }
  static int StartButton(Operation operation) {
    return Tunes(operation) ? CTuneProppage::kTune : CKDV20Proppage2::kOptimize;
  }
  // On its own, on a set of the controller, with a sheet that records.
  static void OpenAlone(Run& r, Operation operation) {
    if (Tunes(operation)) r.own = std::make_unique<CTuneProppage>();
    else r.own = std::make_unique<CKDV20Proppage2>();
    r.page = r.own.get();
    r.set = r.h.frame->Bus()->CopyCommandList(kAddress);
    // The page gets plain pointers to the set and the stub, while the Run keeps both and must hold
    // them for as long as the page lives.
    r.page->AttachParameters(r.set.get(), &r.sheet);
    r.page->SetOnline(true);
    r.page->show();
  }
  // In the online sheet opened from the menu, on its tab.
  void OpenInSheet(Run& r, Operation operation) {
    r.h.frame->SetParameterSheetFactory(&sheets_);
    r.h.frame->ToggleParameterSheet(kAddress, Tunes(operation) ? kAutoTuningTab : kBasicTab);
    auto* sheet = r.h.frame->findChild<CKDV20Dlg*>();
    // Without a sheet the page stays null; the wait in StartRun then reports the failure and the
    // start button is not looked for.
    if (!sheet) return;
    if (Tunes(operation)) r.page = sheet->findChild<CTuneProppage*>();
    else r.page = sheet->findChild<CKDV20Proppage2*>();
  }

  // Uses EXPECT because ASSERT cannot leave a function that returns a value. On failure the caller
  // may get a Run whose page is null, which Running reads as not running.
  std::unique_ptr<Run> StartRun() {
    auto run = std::make_unique<Run>();
    Run& r = *run;
    platform::SetCurrentDirectory(r.h.settings.AppFolder());
    r.kdv.Store().Set("MO", std::nullopt, "0");
    const Operation operation = GetParam().operation;
    // The tune's own running test last: it is what the with-filter row watches.
    if (operation != Operation::kAutoTune) CurrentFilter(r);
    if (Tunes(operation)) AutoTune(r);
    // The controller is attached before the frame is made, so that it is already on the line when
    // the frame scans.
    r.h.line.Attach(r.kdv);
    r.h.MakeFrame();
    EXPECT_TRUE(r.h.RunUntil([&] { return !r.h.frame->Bus()->IsScanning(); }, 20000));
    const Victim victim = GetParam().victim;
    if (victim == Victim::kSheetPage || victim == Victim::kSheet || victim == Victim::kSheetClosed)
      OpenInSheet(r, GetParam().operation);
    else OpenAlone(r, GetParam().operation);
    EXPECT_TRUE(r.h.RunUntil([&] { return r.page && r.page->isVisible() && r.page->IsRead(); }, 5000));
    if (!r.page) return run;
    r.h.RunFor(50);
    // Taken with the page open and read but nothing started, so whatever the operation adds to the
    // live count has to be gone again at the end.
    r.baseline = r.h.frame->Machines()->LiveCount();
    r.steps.Mark();
    if (operation != Operation::kAutoTune) PlaceRecipe(r);
    // The box has to be ticked before the click below, as the tune starts with it.
    if (operation == Operation::kAutoTuneWithCurrentFilter)
      r.page->findChild<QCheckBox*>(QString("id%1").arg(CTuneProppage::kCurrentFilter))->setChecked(true);
    r.page->findChild<QPushButton*>(QString("id%1").arg(StartButton(operation)))->click();
    return run;
  }
  static bool Running(Run& r) { return r.page && r.running(*r.page); }

  static void Delete(Run& r, Victim victim) {
    switch (victim) {
      case Victim::kPage: r.own.reset(); break;
      case Victim::kSheetPage: delete r.page.data(); break;
      case Victim::kSheet:
        // The command is a toggle: if the sheet had already closed, sending it again would open a
        // new one, hence the test first.
        if (r.h.frame->IsParameterSheetOpen()) r.h.frame->ToggleParameterSheet(kAddress, 0);
        break;
      case Victim::kSheetClosed:
        if (auto* sheet = r.h.frame->findChild<CKDV20Dlg*>()) {
          auto* close = sheet->findChild<QPushButton*>(QString("id%1").arg(CKDV20Dlg::kClose));
          // A failed ASSERT leaves Delete alone; the test body goes on to ExpectAllEnded.
          ASSERT_TRUE(close && close->isEnabled() && sheet->isEnabled());
          close->click();
        }
        break;
      case Victim::kMainWindow: r.h.frame.reset(); break;
    }
    // Objects given to deleteLater go when their event is handled. Sending these events now makes
    // the deletion happen at this step and not at some later turn of the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // A sheet left takes input again.
  static void ExpectAllEnded(Run& r, const std::string& where) {
    r.steps.ExpectAllEnded([&] { return !Running(r) && r.h.frame->Machines()->LiveCount() <= r.baseline; }, 60000,
                           where);
    // After the main window has been deleted there is no frame to search, and after the sheet has
    // closed nothing is found; both skip the check.
    auto* sheet = r.h.frame ? r.h.frame->findChild<CKDV20Dlg*>() : nullptr;
    if (sheet) {
      EXPECT_TRUE(sheet->isEnabled()) << where << ": the sheet takes input again";
    }
  }

  apptest::ModalAnswers answers_{AnswerTune};
  CSetupSheetFactory sheets_;

private:
  AutoTuneValues vital_;
  std::string directory_;
  std::string programFolder_;
  filtertest::FilterRecord filterRecord_;
  filtertest::RecordingFilterWindows filterWindows_;
};

TEST_P(TuningLifetimeTableTest, DeletingWhatTheOperationPointsAtAtEachStep) {
  std::size_t commands = 0;
  {
    // The inner block destroys the undisturbed run, with its frame and simulated line, before the
    // first run of the loop is built.
    auto run = StartRun();
    ASSERT_TRUE(Running(*run));
    ASSERT_TRUE(run->h.RunUntil([&] { return !Running(*run); }, 60000));
    commands = run->steps.Sent();
  }
  // With no commands counted the loop below would have no steps, and the test would pass without
  // deleting anything.
  ASSERT_GT(commands, 0u);
  apptest::LifetimeSteps::ForEach(commands, [&](std::size_t step, const std::string& where) {
    auto run = StartRun();
    run->steps.RunTo(step, 60000);
    Delete(*run, GetParam().victim);
    ExpectAllEnded(*run, where);
  });
}

// Both kinds of auto tune have all five victims. The current filter has four, without the close
// button, since Delete requires the sheet and that button to be enabled.
const Row kRows[] = {
    {Operation::kAutoTune, Victim::kPage},
    {Operation::kAutoTune, Victim::kMainWindow},
    {Operation::kAutoTune, Victim::kSheetPage},
    {Operation::kAutoTune, Victim::kSheet},
    {Operation::kAutoTune, Victim::kSheetClosed},
    {Operation::kAutoTuneWithCurrentFilter, Victim::kPage},
    {Operation::kAutoTuneWithCurrentFilter, Victim::kMainWindow},
    {Operation::kAutoTuneWithCurrentFilter, Victim::kSheetPage},
    {Operation::kAutoTuneWithCurrentFilter, Victim::kSheet},
    {Operation::kAutoTuneWithCurrentFilter, Victim::kSheetClosed},
    {Operation::kCurrentFilter, Victim::kPage},
    {Operation::kCurrentFilter, Victim::kMainWindow},
    {Operation::kCurrentFilter, Victim::kSheetPage},
    {Operation::kCurrentFilter, Victim::kSheet},
};

INSTANTIATE_TEST_SUITE_P(Operations, TuningLifetimeTableTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           const bool tune = Tunes(info.param.operation);
                           const char* page = tune ? "the_tuning_page" : "the_basic_page";
                           // Kept as a named string because victim may point into it until the
                           // name is put together. An auto tune that loses its page in the sheet
                           // is named "auto_tune_deleting_the_tuning_page_in_the_sheet".
                           const std::string inSheet = std::string(page) + "_in_the_sheet";
                           const char* victim = info.param.victim == Victim::kPage        ? page
                                                : info.param.victim == Victim::kSheetPage ? inSheet.c_str()
                                                : info.param.victim == Victim::kSheet     ? "the_sheet"
                                                : info.param.victim == Victim::kSheetClosed
                                                    ? "the_sheet_by_its_close_button"
                                                    : "the_main_window";
                           const char* operation = !tune ? "current_filter"
                                                   : info.param.operation == Operation::kAutoTune
                                                       ? "auto_tune"
                                                       : "auto_tune_with_current_filter";
                           return std::string(operation) + "_deleting_" + victim;
                         });

}  // namespace
