/*
 * Each test first lets the operation run undisturbed to learn how many commands it sends, then
 * hands that count to a loop that repeats the operation from a fresh run, deletes the victim at a
 * given step and checks what is left. A run bundles the simulated controller, the frame harness
 * and the step counter. The sheet and frame are looked up again wherever they are needed, because
 * a deletion may have taken them away. The sheet factory belongs to the fixture, so the frame has
 * to let go of it before a run ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include <QApplication>
#include <QPushButton>
#include <QStackedWidget>

#include "app/CMainFrame.h"
#include "link/CController.h"
#include "link/CControllerBus.h"
#include "machines/CMachineList.h"
#include "setup/windows/CKDV20PageBase.h"
#include "setup/windows/CSetupSheetBase.h"
#include "setup/windows/CSetupSheetFactory.h"
#include "tests/app/FrameHarness.h"
#include "tests/app/LifetimeSteps.h"
#include "tests/app/ModalAnswers.h"
#include "tests/sim/SimController.h"
#include "tests/sim/SimKdv2x.h"
#include "tests/sim/SimTQx3x.h"

// Refresh All and Send on a sheet opened from the menu, with the sheet, its
// active page or the main window deleted at each step on the simulated line:
// nothing freed is touched, the reads end, the line falls quiet (but for
// the live poll of a page on show) and no lock stays held.
namespace {

constexpr int kAddress = 5;
// Buttons are found by object name, "id" followed by this number, so Refresh All is "id1084".
constexpr int kRefreshAll = 1084, kSend = 1003;

enum class Family { kKdv2xx, kTQx3x };
enum class Victim { kSheet, kActivePage, kMainWindow };

// The button defaults to Refresh All; a row names one only when it tests a send.
struct Row {
  Family family;
  Victim victim;
  int button = kRefreshAll;
};

// What a send asks: everything goes, and the sent set is saved in the controller.
bool AnswerSend(QWidget& window) {
  // The first button that can be clicked wins, so the order decides the answer in a window that
  // offers several of them.
  for (const char* button : {"id6", "id4", "IDOK"})
    if (apptest::ModalAnswers::Click(window, button)) return true;
  return false;
}

// The parts join into a test name, for example kdv2xx_send_deleting_the_active_page. GoogleTest
// needs these names to be unique and free of spaces.
std::string Name(const Row& row) {
  const char* family = row.family == Family::kKdv2xx ? "kdv2xx" : "tqx3x";
  const char* operation = row.button == kSend ? "_send" : "_refresh_all";
  const char* victim = row.victim == Victim::kSheet        ? "the_sheet"
                       : row.victim == Victim::kActivePage ? "the_active_page"
                                                           : "the_main_window";
  return std::string(family) + operation + "_deleting_" + victim;
}

class OnlineSheetLifetimeTest : public ::testing::TestWithParam<Row> {
protected:
  // Members are destroyed from last to first, so by default the controller outlives the harness
  // whose line it is attached to.
  struct Run {
    std::unique_ptr<sim::SimController> controller;
    std::unique_ptr<apptest::FrameHarness> h;
    // Live machines counted after the scan and before the sheet opens; Idle measures against this.
    std::size_t baseline = 0;
    std::unique_ptr<apptest::LifetimeSteps> steps;
  };

  std::unique_ptr<sim::SimController> MakeController() const {
    if (GetParam().family == Family::kKdv2xx) return std::make_unique<sim::SimKdv2x>("KDV20P", kAddress);
    return std::make_unique<sim::SimTQx3x>("TQN31", kAddress);
  }

  // The sheet open from the menu on its first page, then Refresh All.
  std::unique_ptr<Run> StartRun() {
    auto run = std::make_unique<Run>();
    run->controller = MakeController();
    run->h = std::make_unique<apptest::FrameHarness>();
    apptest::FrameHarness& h = *run->h;
    // The lambda refers to the harness on the heap, so it stays valid when the run is returned to
    // the caller.
    run->steps = std::make_unique<apptest::LifetimeSteps>(h, [&h] { return h.line.Received().size(); }, kAddress);
    h.line.Attach(*run->controller);
    h.MakeFrame();
    h.frame->Settings().SetAppFolder(h.settings.AppFolder());
    h.frame->SetParameterSheetFactory(&factory_);
    EXPECT_TRUE(h.RunUntil([&] { return !h.frame->Bus()->IsScanning(); }, 20000));
    // Counted once the scan has ended, so that work of the scan does not raise the allowance in
    // Idle.
    run->baseline = h.frame->Machines()->LiveCount();
    h.frame->ToggleParameterSheet(kAddress, 0);
    EXPECT_TRUE(h.RunUntil([&] { return Sheet(h) && Sheet(h)->isVisible() && Idle(*run); }, 20000));
    CSetupSheetBase* sheet = Sheet(h);
    // GoogleTest's ASSERT macros need a void function, so a missing sheet returns the run with no
    // button pressed and the caller has to notice.
    if (!sheet) return run;
    // The mark precedes the click, so that the commands of opening the sheet stay out of the
    // count.
    run->steps->Mark();
    if (auto* button = sheet->findChild<QPushButton*>(QString("id%1").arg(GetParam().button))) button->click();
    return run;
  }
  void EndRun(Run& run) {
    // The frame is already gone when the main window was the victim.
    if (run.h->frame) run.h->frame->SetParameterSheetFactory(nullptr);
    run.h.reset();
  }

  static CSetupSheetBase* Sheet(apptest::FrameHarness& h) {
    return h.frame ? h.frame->findChild<CSetupSheetBase*>() : nullptr;
  }
  static std::size_t Polls(apptest::FrameHarness& h) {
    CSetupSheetBase* sheet = Sheet(h);
    if (!sheet) return 0;
    const auto pages = sheet->findChildren<CKDV20PageBase*>();
    return std::count_if(pages.begin(), pages.end(), [](CKDV20PageBase* page) { return page->IsPolling(); });
  }
  // Nothing runs but the live poll of a page on show.
  static bool Idle(Run& run) {
    // Needs a living frame. With a baseline of 2 and one polling page, up to 3 live machines still
    // count as idle; a disabled sheet does not.
    apptest::FrameHarness& h = *run.h;
    CSetupSheetBase* sheet = Sheet(h);
    return h.frame->Machines()->LiveCount() <= run.baseline + Polls(h) && (!sheet || sheet->isEnabled());
  }

  static void Delete(apptest::FrameHarness& h, Victim victim) {
    switch (victim) {
      case Victim::kSheet:
        // The same call opens the sheet in StartRun, so without the check a sheet already gone
        // would be opened again.
        if (Sheet(h)) h.frame->ToggleParameterSheet(kAddress, 0);
        break;
      case Victim::kActivePage:
        if (CSetupSheetBase* sheet = Sheet(h))
          if (auto* stack = sheet->findChild<QStackedWidget*>()) delete stack->currentWidget();
        break;
      case Victim::kMainWindow:
        h.frame->SetParameterSheetFactory(nullptr);
        h.frame.reset();
        break;
    }
    // Objects given to deleteLater go now, so the checks that follow meet the state after the
    // deletion.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // The reads end; the line falls quiet but for the live poll of a page on
  // show, and a sheet left takes input and a second Refresh All again.
  static void ExpectAllEnded(Run& run, const std::string& where) {
    apptest::FrameHarness& h = *run.h;
    const apptest::LifetimeSteps& steps = *run.steps;
    // Without a frame there are no machines to count, which leaves the silence of the line as the
    // thing to check.
    if (!h.frame) {
      steps.ExpectQuiet(where);
      return;
    }
    steps.ExpectEnds([&] { return Idle(run); }, 15000, where);
    // A polling page keeps sending, so silence is expected only when no page polls.
    if (Polls(h) == 0) steps.ExpectQuiet(where, 0);
    if (CSetupSheetBase* sheet = Sheet(h)) {
      EXPECT_TRUE(sheet->isEnabled()) << where << ": the sheet takes input again";
      sheet->findChild<QPushButton*>(QString("id%1").arg(kRefreshAll))->click();
      EXPECT_TRUE(h.RunUntil([&] { return Idle(run); }, 15000)) << where << ": a second Refresh All ends";
    }
    steps.ExpectUnlocked(where);
  }

  CSetupSheetFactory factory_;
  apptest::ModalAnswers answers_{AnswerSend};
};

TEST_P(OnlineSheetLifetimeTest, DeletingWhatTheOperationPointsAtAtEachStep) {
  std::size_t commands = 0;
  {
    auto run = StartRun();
    ASSERT_NE(Sheet(*run->h), nullptr);
    ASSERT_TRUE(run->h->RunUntil([&] { return Idle(*run); }, 30000));
    commands = run->steps->Sent();
    EndRun(*run);
  }
  // With a count of zero the loop would have no step to try and the test would pass without
  // deleting anything.
  ASSERT_GT(commands, 0u);
  apptest::LifetimeSteps::ForEach(commands, [&](std::size_t step, const std::string& where) {
    auto run = StartRun();
    run->steps->RunTo(step, 30000);
    Delete(*run->h, GetParam().victim);
    ExpectAllEnded(*run, where);
    EndRun(*run);
  });
}

const Row kRows[] = {
    {Family::kKdv2xx, Victim::kSheet},      {Family::kKdv2xx, Victim::kActivePage},
    {Family::kKdv2xx, Victim::kMainWindow}, {Family::kTQx3x, Victim::kSheet},
    {Family::kTQx3x, Victim::kActivePage},  {Family::kTQx3x, Victim::kMainWindow},
    {Family::kKdv2xx, Victim::kSheet, kSend}, {Family::kKdv2xx, Victim::kActivePage, kSend},
    {Family::kKdv2xx, Victim::kMainWindow, kSend},
};

INSTANTIATE_TEST_SUITE_P(Operations, OnlineSheetLifetimeTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) { return Name(info.param); });

}  // namespace
