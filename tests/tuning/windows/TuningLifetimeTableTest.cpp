#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include <QPushButton>
#include <QTest>

#include "link/CController.h"
#include "link/CControllerBus.h"
#include "machines/CMachineList.h"
#include "platform/Files.h"
#include "setup/windows/CKDV20PageBase.h"
#include "setup/windows/CKDV20Proppage2.h"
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

// The long operations of the tuning windows on a simulated motor, with each
// object they point at deleted at each step on the simulated line: nothing
// freed is touched (the address sanitizer says so), the operation ends, the
// line falls quiet and no lock stays held.
namespace {

using apptest::kAddress;

constexpr sim::SimPlant::Motor kMotor{0.5, 20.0, 150.0};

// OK to every prompt of a tune, Save to its last question.
bool AnswerTune(QWidget& window) {
  return apptest::ModalAnswers::Click(window, qobject_cast<CSaveResetTuneDLG*>(&window) ? "id4" : "IDOK");
}

enum class Victim { kPage, kMainWindow };
enum class Operation { kAutoTune, kCurrentFilter };

struct Row {
  Operation operation;
  Victim victim;
};

// The page that starts the operation, shown online and read.
struct Started {
  std::unique_ptr<CKDV20PageBase> page;
  std::function<bool()> running;
};

class TuningLifetimeTableTest : public ::testing::TestWithParam<Row> {
protected:
  TuningLifetimeTableTest()
      : vital_(VitalValues()), directory_(platform::CurrentDirectory()), programFolder_(platform::ProgramFolder()),
        filterWindows_(filterRecord_) {
    InstallCurrentFilterWindows(&filterWindows_);
  }
  ~TuningLifetimeTableTest() override {
    InstallCurrentFilterWindows(nullptr);
    platform::SetProgramFolder(programFolder_);
    platform::SetCurrentDirectory(directory_);
    VitalValues() = vital_;
  }

  struct Run {
    sim::SimKdv2x kdv{"KDV20P", kAddress};
    apptest::FrameHarness h;
    apptest::SheetStub sheet;
    std::unique_ptr<CParameters> set;
    std::unique_ptr<CKDV20PageBase> page;
    std::function<bool()> running;
    std::size_t baseline = 0;
    apptest::LifetimeSteps steps{h, [this] { return kdv.Commands().size(); }, kAddress};
  };

  // The tuning page on the simulated motor, the tune started.
  static void AutoTune(Run& r) {
    r.kdv.SetPlant(kMotor);
    r.kdv.Store().Set("PR", std::nullopt, "4000");
    r.kdv.Store().Set("CP", std::nullopt, "9.0");
    auto page = std::make_unique<CTuneProppage>();
    CTuneProppage* tuning = page.get();
    r.running = [tuning] { return tuning->IsTuning(); };
    r.page = std::move(page);
  }
  // The basic page with the recipe the library reads, the optimisation started.
  static void CurrentFilter(Run& r) {
    r.kdv.Reply("TUNE4", {"OK"});
    r.kdv.Reply("DATA", filtertest::kData);
    auto page = std::make_unique<CKDV20Proppage2>();
    CKDV20Proppage2* basic = page.get();
    r.running = [basic] { return basic->IsOptimizing(); };
    r.page = std::move(page);
  }
  // Where the library looks for its recipe, once the frame has read its own files.
  static void PlaceRecipe(Run& r) {
    const std::filesystem::path folder = std::filesystem::path(r.h.settings.AppFolder()) / "Kaldren2";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "RCPI1000.RCP") << "recipe";
    platform::SetProgramFolder(r.h.settings.AppFolder());
  }
  static int StartButton(Operation operation) {
    return operation == Operation::kAutoTune ? CTuneProppage::kTune : CKDV20Proppage2::kOptimize;
  }

  std::unique_ptr<Run> StartRun() {
    auto run = std::make_unique<Run>();
    Run& r = *run;
    platform::SetCurrentDirectory(r.h.settings.AppFolder());
    r.kdv.Store().Set("MO", std::nullopt, "0");
    if (GetParam().operation == Operation::kAutoTune) AutoTune(r);
    else CurrentFilter(r);
    r.h.line.Attach(r.kdv);
    r.h.MakeFrame();
    EXPECT_TRUE(r.h.RunUntil([&] { return !r.h.frame->Bus()->IsScanning(); }, 20000));
    r.set = r.h.frame->Bus()->CopyCommandList(kAddress);
    r.page->AttachParameters(r.set.get(), &r.sheet);
    r.page->SetOnline(true);
    r.page->show();
    EXPECT_TRUE(r.h.RunUntil([&] { return r.page->IsRead(); }, 5000));
    r.h.RunFor(50);
    r.baseline = r.h.frame->Machines()->LiveCount();
    r.steps.Mark();
    if (GetParam().operation == Operation::kCurrentFilter) PlaceRecipe(r);
    r.page->findChild<QPushButton*>(QString("id%1").arg(StartButton(GetParam().operation)))->click();
    return run;
  }
  static bool Running(Run& r) { return r.page && r.running(); }

  static void Delete(Run& r, Victim victim) {
    switch (victim) {
      case Victim::kPage: r.page.reset(); break;
      case Victim::kMainWindow: r.h.frame.reset(); break;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  static void ExpectAllEnded(Run& r, const std::string& where) {
    r.steps.ExpectAllEnded([&] { return !Running(r) && r.h.frame->Machines()->LiveCount() <= r.baseline; }, 60000,
                           where);
  }

  apptest::ModalAnswers answers_{AnswerTune};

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
    auto run = StartRun();
    ASSERT_TRUE(Running(*run));
    ASSERT_TRUE(run->h.RunUntil([&] { return !Running(*run); }, 60000));
    commands = run->steps.Sent();
  }
  ASSERT_GT(commands, 0u);
  apptest::LifetimeSteps::ForEach(commands, [&](std::size_t step, const std::string& where) {
    auto run = StartRun();
    run->steps.RunTo(step, 60000);
    Delete(*run, GetParam().victim);
    ExpectAllEnded(*run, where);
  });
}

const Row kRows[] = {
    {Operation::kAutoTune, Victim::kPage},
    {Operation::kAutoTune, Victim::kMainWindow},
    {Operation::kCurrentFilter, Victim::kPage},
    {Operation::kCurrentFilter, Victim::kMainWindow},
};

INSTANTIATE_TEST_SUITE_P(Operations, TuningLifetimeTableTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           const bool tune = info.param.operation == Operation::kAutoTune;
                           const char* page = tune ? "the_tuning_page" : "the_basic_page";
                           return std::string(tune ? "auto_tune" : "current_filter") + "_deleting_" +
                                  (info.param.victim == Victim::kPage ? page : "the_main_window");
                         });

}  // namespace
