#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

#include "app/CMainFrame.h"
#include "link/CController.h"
#include "link/CControllerBus.h"
#include "machines/CMachineList.h"
#include "setup/windows/CKDV20PageBase.h"
#include "setup/windows/CSetupSheetBase.h"
#include "setup/windows/CSetupSheetFactory.h"
#include "tests/app/FrameHarness.h"
#include "tests/sim/SimController.h"
#include "tests/sim/SimKdv2x.h"
#include "tests/sim/SimTQx3x.h"

// Refresh All and Send on a sheet opened from the menu, with the sheet, its
// active page or the main window deleted at each step on the simulated line:
// nothing freed is touched, the reads end, the line falls quiet (but for
// the live poll of a page on show) and no lock stays held.
namespace {

constexpr int kAddress = 5;
constexpr int kRefreshAll = 1084, kSend = 1003;

enum class Family { kKdv2xx, kTQx3x };
enum class Victim { kSheet, kActivePage, kMainWindow };

struct Row {
  Family family;
  Victim victim;
  int button = kRefreshAll;
};

// What a send asks: everything goes, and the sent set is saved in the controller.
class SendAnswers {
public:
  SendAnswers() {
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Answer(); });
    timer_.start();
  }

private:
  void Answer() {
    QWidget* window = QApplication::activeModalWidget();
    if (!window || window == last_) return;
    for (const char* button : {"id6", "id4", "IDOK"}) {
      if (auto* push = window->findChild<QPushButton*>(button)) {
        last_ = window;
        push->click();
        return;
      }
    }
  }

  QTimer timer_;
  QPointer<QWidget> last_;  // a window opened later may take the freed one's place
};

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
  struct Run {
    std::unique_ptr<sim::SimController> controller;
    std::unique_ptr<apptest::FrameHarness> h;
    std::size_t baseline = 0;
    std::size_t before = 0;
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
    h.line.Attach(*run->controller);
    h.MakeFrame();
    h.frame->Settings().SetAppFolder(h.settings.AppFolder());
    h.frame->SetParameterSheetFactory(&factory_);
    EXPECT_TRUE(h.RunUntil([&] { return !h.frame->Bus()->IsScanning(); }, 20000));
    run->baseline = h.frame->Machines()->LiveCount();
    h.frame->ToggleParameterSheet(kAddress, 0);
    EXPECT_TRUE(h.RunUntil([&] { return Sheet(h) && Sheet(h)->isVisible() && Idle(*run); }, 20000));
    CSetupSheetBase* sheet = Sheet(h);
    if (!sheet) return run;
    run->before = h.line.Received().size();
    if (auto* button = sheet->findChild<QPushButton*>(QString("id%1").arg(GetParam().button))) button->click();
    return run;
  }
  void EndRun(Run& run) {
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
    apptest::FrameHarness& h = *run.h;
    CSetupSheetBase* sheet = Sheet(h);
    return h.frame->Machines()->LiveCount() <= run.baseline + Polls(h) && (!sheet || sheet->isEnabled());
  }
  static std::size_t Sent(const Run& run) { return run.h->line.Received().size() - run.before; }

  static void Delete(apptest::FrameHarness& h, Victim victim) {
    switch (victim) {
      case Victim::kSheet:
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
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  static void ExpectAllEnded(Run& run, const std::string& where) {
    apptest::FrameHarness& h = *run.h;
    if (!h.frame) {
      h.RunFor(100);  // what was written before the frame went
      const std::size_t heard = h.line.Received().size();
      h.RunFor(1000);
      EXPECT_EQ(h.line.Received().size(), heard) << where << ": the line falls quiet";
      return;
    }
    EXPECT_TRUE(h.RunUntil([&] { return Idle(run); }, 15000)) << where << ": the reads end";
    if (Polls(h) == 0) {
      const std::size_t heard = h.line.Received().size();
      h.RunFor(1500);
      EXPECT_EQ(h.line.Received().size(), heard) << where << ": the line falls quiet";
    }
    if (CSetupSheetBase* sheet = Sheet(h)) {
      EXPECT_TRUE(sheet->isEnabled()) << where << ": the sheet takes input again";
      sheet->findChild<QPushButton*>(QString("id%1").arg(kRefreshAll))->click();
      EXPECT_TRUE(h.RunUntil([&] { return Idle(run); }, 15000)) << where << ": a second Refresh All ends";
    }
    CController* controller = h.frame->Bus()->FindController(kAddress);
    ASSERT_NE(controller, nullptr);
    EXPECT_FALSE(controller->IsLockedAgainst(nullptr)) << where << ": no lock stays held";
  }

  CSetupSheetFactory factory_;
  SendAnswers answers_;
};

TEST_P(OnlineSheetLifetimeTest, DeletingWhatTheOperationPointsAtAtEachStep) {
  std::size_t steps = 0;
  {
    auto run = StartRun();
    ASSERT_NE(Sheet(*run->h), nullptr);
    ASSERT_TRUE(run->h->RunUntil([&] { return Idle(*run); }, 30000));
    steps = Sent(*run);
    EndRun(*run);
  }
  ASSERT_GT(steps, 0u);
  const std::size_t stride = std::max<std::size_t>(1, steps / 6);
  for (std::size_t step = 0; step <= steps; step += stride) {
    const std::string where = "at step " + std::to_string(step) + " of " + std::to_string(steps);
    auto run = StartRun();
    run->h->RunUntil([&] { return Sent(*run) >= step; }, 30000);
    Delete(*run->h, GetParam().victim);
    ExpectAllEnded(*run, where);
    EndRun(*run);
    if (HasFatalFailure()) return;
  }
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
