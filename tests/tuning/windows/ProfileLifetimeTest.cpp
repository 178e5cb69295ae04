/*
 * Counts the commands of one undisturbed capture, then starts a fresh capture for the steps of
 * that count and deletes a window at each. StartRun builds the controller, line and frame and
 * presses the start button; RunTo brings the capture to its step, Delete removes the victim,
 * ExpectAllEnded waits and EndRun closes what is left. The test parameter picks the victim, and
 * the fixture lends its maker to the frame of each run.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>

#include "app/CMainFrame.h"
#include "app/COnlineEdit.h"
#include "link/CController.h"
#include "link/CControllerBus.h"
#include "tests/app/FrameHarness.h"
#include "tests/app/LifetimeSteps.h"
#include "tests/sim/SimKdv2x.h"
#include "tuning/windows/CDoubleGraph.h"
#include "tuning/windows/CProfileWindowMaker.h"
#include "tuning/windows/CScanDlg.h"

// A profile capture on the simulated line, with the profile window or the
// main window deleted at each step of it: nothing freed is touched, the
// capture ends, the line falls quiet and no lock stays held.
namespace {

constexpr int kSamples = 10;
constexpr int kProfileCommand = 16392;

// Three lines per sample and one closing line: sample 9 gives "900", "-9" and "9", so ten samples
// make 31 lines.
std::vector<std::string> ArmAnswer() {
  std::vector<std::string> lines;
  for (int i = 0; i < kSamples; ++i) {
    lines.push_back(std::to_string(100 * i));
    lines.push_back(std::to_string(-i));
    lines.push_back(std::to_string(i));
  }
  lines.push_back("ARM=0");
  return lines;
}

enum class Victim { kProfileWindow, kMainWindow };

// Searched anew on each call, since a kept pointer would dangle after a deletion. Null once the
// window is gone.
CScanDlg* Window() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* scan = qobject_cast<CScanDlg*>(w)) return scan;
  return nullptr;
}

template <typename T>
T* Control(int id) {
  return Window()->findChild<T*>(QStringLiteral("id%1").arg(id));
}

class ProfileLifetimeTest : public ::testing::TestWithParam<Victim> {
protected:
  // The step counter captures this, so a Run has to stay at one address; StartRun keeps it on the
  // heap. Destruction runs in reverse, so steps goes while kdv and h still exist.
  struct Run {
    sim::SimKdv2x kdv{"KDV20P", 0};
    apptest::FrameHarness h;
    apptest::LifetimeSteps steps{h, [this] { return kdv.Commands().size(); }};
  };

  // The window open from its command, a capture of velocity and position error started.
  std::unique_ptr<Run> StartRun() {
    auto run = std::make_unique<Run>();
    Run& r = *run;
    r.kdv.Store().Set("AC", std::nullopt, "5000");
    r.kdv.Store().Set("VM", std::nullopt, "300");
    r.kdv.Store().Set("STIME", std::nullopt, "2");
    r.kdv.Store().Set("PR", std::nullopt, "1000");
    r.kdv.Reply("LOAD", {"LOAD=3"});
    r.kdv.Reply("LOAD=", {"OK"});
    r.kdv.Reply("AP", {"AP=1234"});
    r.kdv.Reply("SCAN=", {"OK"});
    r.kdv.Reply("ARM", ArmAnswer());
    r.h.line.Attach(r.kdv);
    r.h.MakeFrame();
    r.h.frame->Settings().SetAppFolder(r.h.settings.AppFolder());
    std::filesystem::create_directories(r.h.settings.AppFolder() + "KDV20");
    r.h.frame->SetProfileWindowMaker(&maker_);
    EXPECT_TRUE(r.h.RunUntil([&] { return !r.h.frame->Bus()->IsScanning(); }, 8000));
    r.h.frame->Command(kProfileCommand)->trigger();
    EXPECT_TRUE(r.h.RunUntil([&] { return Window() && Window()->isVisible(); }, 5000));
    if (!Window()) return run;
    Control<QCheckBox>(1215)->setChecked(true);
    Control<QCheckBox>(1217)->setChecked(true);
    // A capture takes exactly two channels, so the torque box is cleared.
    Control<QCheckBox>(1222)->setChecked(false);
    Control<COnlineEdit>(1181)->SetInt(kSamples);
    // Marked before the click, so the commands it causes come after the mark.
    r.steps.Mark();
    Control<QPushButton>(1174)->click();
    return run;
  }
  static void EndRun(Run& r) {
    if (r.h.frame) {
      // The command is a toggle: with the window open it ends the profile, without one it would
      // open another.
      if (Window()) r.h.frame->Command(kProfileCommand)->trigger();
      r.h.RunUntil([&] { return !Window(); }, 5000);
      r.h.frame->SetProfileWindowMaker(nullptr);
    }
    // Objects handed to deleteLater wait for their event; sending it here removes them now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  static bool Captured() {
    return Window() && Window()->Graph()->Count() == kSamples && Control<QPushButton>(1174)->isEnabled();
  }

  static void Delete(Run& r, Victim victim) {
    switch (victim) {
      case Victim::kProfileWindow: Window()->close(); break;  // the capture owns it: it goes by closing
      case Victim::kMainWindow:
        // The frame lets go of the maker first. After reset() the pointer is null, which EndRun
        // tests.
        r.h.frame->SetProfileWindowMaker(nullptr);
        r.h.frame.reset();
        break;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  static void ExpectAllEnded(Run& r, const std::string& where) {
    r.steps.ExpectAllEnded([&] { return !r.h.frame->IsProfileRunning(); }, 15000, where);
  }

  CProfileWindowMaker maker_;
};

TEST_P(ProfileLifetimeTest, DeletingWhatTheCapturePointsAtAtEachStep) {
  std::size_t commands = 0;
  {
    auto run = StartRun();
    ASSERT_NE(Window(), nullptr);
    ASSERT_TRUE(run->h.RunUntil([&] { return Captured(); }, 20000));
    // Read before EndRun, so commands sent while closing are not counted.
    commands = run->steps.Sent();
    EndRun(*run);
  }
  // With a count of zero the loop below could pass without deleting anything.
  ASSERT_GT(commands, 0u);
  apptest::LifetimeSteps::ForEach(commands, [&](std::size_t step, const std::string& where) {
    auto run = StartRun();
    run->steps.RunTo(step, 20000);
    Delete(*run, GetParam());
    ExpectAllEnded(*run, where);
    EndRun(*run);
  });
}

INSTANTIATE_TEST_SUITE_P(Operations, ProfileLifetimeTest, ::testing::Values(Victim::kProfileWindow, Victim::kMainWindow),
                         [](const ::testing::TestParamInfo<Victim>& info) {
                           return std::string("profile_capture_deleting_") +
                                  (info.param == Victim::kProfileWindow ? "the_profile_window" : "the_main_window");
                         });

}  // namespace
