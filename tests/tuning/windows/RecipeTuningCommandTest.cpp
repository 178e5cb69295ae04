#include <gtest/gtest.h>

#include <QAction>

#include <memory>
#include <optional>
#include <vector>

#include "app/CMainFrame.h"
#include "tests/app/FrameHarness.h"
#include "tests/sim/SimKdv2x.h"
#include "tests/tuning/operations/RecipeTuningKit.h"
#include "tuning/windows/CKDV20DolvimarSheet.h"
#include "tuning/windows/DolvimarSheetMaker.h"
#include "tuning/operations/IDolvimarOperation.h"

namespace {

constexpr int kRecipeTuning = 32839;

// The frame with a KDV2x at the configured address and a maker that hands
// out recording sheets, one per operation.
class RecipeTuningCommandTest : public ::testing::Test {
protected:
  void SetUp() override {
    kdv_.Store().Set("MO", std::nullopt, "0");
    kdv_.Reply("PROGSTAT", {"PROGSTAT=0"});
    h.line.Attach(kdv_);
    h.MakeFrame();
    ASSERT_TRUE(h.RunUntil([&] { return !h.frame->Bus()->IsScanning(); }, 8000));
    ASSERT_TRUE(h.frame->Bus()->HasController(0));
  }
  void InstallMaker() {
    h.frame->SetRecipeTuningSheetMaker([this](IDolvimarOperation& operation, CMainFrame& frame) {
      EXPECT_EQ(&frame, h.frame.get());
      records_.push_back(std::make_unique<recipetest::SheetRecord>());
      sheets_.push_back(std::make_unique<recipetest::RecordingDolvimarSheet>(*records_.back()));
      operations_.push_back(&operation);
      return sheets_.back().get();
    });
  }
  QAction* Command() { return h.frame->Command(kRecipeTuning); }
  bool WizardWaits(std::size_t sheet) {
    return h.RunUntil([&] { return records_.size() > sheet && records_[sheet]->enabled; }, 5000);
  }

  apptest::FrameHarness h;
  sim::SimKdv2x kdv_{"KDV20P", 0};
  std::vector<std::unique_ptr<recipetest::SheetRecord>> records_;
  std::vector<std::unique_ptr<recipetest::RecordingDolvimarSheet>> sheets_;
  std::vector<IDolvimarOperation*> operations_;
};

TEST_F(RecipeTuningCommandTest, TheCommandStartsTheWizardAndChosenAgainEndsIt) {
  EXPECT_FALSE(Command()->isEnabled()) << "no sheet maker yet";
  InstallMaker();
  EXPECT_TRUE(Command()->isEnabled());
  Command()->trigger();
  EXPECT_TRUE(h.frame->IsRecipeTuningRunning());
  EXPECT_TRUE(Command()->isChecked());
  ASSERT_TRUE(WizardWaits(0));
  EXPECT_EQ(records_[0]->calls, (std::vector<std::string>{"LoadSettings", "Show", "Enable 1"}));

  Command()->trigger();
  EXPECT_FALSE(h.frame->IsRecipeTuningRunning());
  EXPECT_FALSE(Command()->isChecked());
  EXPECT_TRUE(records_[0]->destroyed) << "idle: it ends at once";

  // The wizard closed by itself ends the operation, which clears the mark.
  Command()->trigger();
  ASSERT_TRUE(WizardWaits(1));
  operations_[1]->Abort();
  EXPECT_TRUE(records_[1]->destroyed);
  EXPECT_FALSE(h.frame->IsRecipeTuningRunning());
  EXPECT_FALSE(Command()->isChecked());
}

// Told to end while it waits for an answer, the operation keeps the
// controller and the command until it has gone: no second one starts beside it.
TEST_F(RecipeTuningCommandTest, AnOperationThatEndsLateKeepsTheCommandUntilItHasGone) {
  InstallMaker();
  Command()->trigger();
  ASSERT_TRUE(WizardWaits(0));
  // Busy reading the settings: the abort waits for the answer.
  operations_[0]->OnStepChanged(2);
  Command()->trigger();
  EXPECT_FALSE(records_[0]->destroyed);
  EXPECT_TRUE(h.frame->IsRecipeTuningRunning()) << "the frame still knows it";
  EXPECT_TRUE(h.frame->IsRecipeTuningEnding());
  EXPECT_FALSE(Command()->isEnabled()) << "it shows that it is ending";
  EXPECT_TRUE(Command()->isChecked());
  Command()->trigger();
  EXPECT_EQ(records_.size(), 1u) << "no second wizard";

  ASSERT_TRUE(h.RunUntil([&] { return records_[0]->destroyed; }, 5000));
  EXPECT_FALSE(h.frame->IsRecipeTuningRunning());
  EXPECT_TRUE(Command()->isEnabled());
  EXPECT_FALSE(Command()->isChecked());
  Command()->trigger();
  ASSERT_TRUE(WizardWaits(1));
  EXPECT_TRUE(Command()->isChecked());
  Command()->trigger();
  EXPECT_TRUE(records_[1]->destroyed);
}

// The wizard QV opens, left open while QV quits: the operation and its
// sheet go with the frame, neither after the other is gone.
TEST_F(RecipeTuningCommandTest, AnOpenWizardGoesWithTheFrame) {
  h.frame->SetRecipeTuningSheetMaker(CreateDolvimarSheet);
  Command()->trigger();
  ASSERT_TRUE(h.RunUntil(
      [&] {
        auto* sheet = h.frame->findChild<CKDV20DolvimarSheet*>();
        return sheet && sheet->isVisible() && sheet->isEnabled();
      },
      5000));
  h.frame.reset();
}

}  // namespace
