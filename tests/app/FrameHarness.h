#pragma once
// The main frame on a simulated line (COM1), on the test clock, with its
// settings in a folder of the test's own.
#include <functional>
#include <memory>
#include <string>

#include <QTemporaryDir>

#include "app/CMainFrame.h"
#include "tests/link/LinkTestKit.h"
#include "tests/sim/SimLine.h"
#include "tests/support/ScriptedQuestions.h"
#include "tests/support/TestClock.h"

namespace apptest {

// Settings in a scratch folder for the test's lifetime.
class ScratchSettings {
public:
  ScratchSettings();
  ~ScratchSettings();
  QString Folder() const { return dir_.path(); }
  std::string AppFolder() const { return dir_.path().toStdString() + "/"; }

private:
  QTemporaryDir dir_;
};

class FrameHarness {
public:
  FrameHarness();
  ~FrameHarness();

  void MakeFrame();
  // One millisecond of the main loop: the line, one pump step, the clock.
  void Tick();
  void RunFor(int ms);
  bool RunUntil(const std::function<bool()>& done, int maxMs = 3000);
  // COM<n> leads nowhere.
  static void Missing(int number);

  testing_support::TestClock clock;
  testing_support::ScriptedQuestions questions;
  linktest::ScratchLog log;
  ScratchSettings settings;
  sim::SimLine line;
  std::unique_ptr<CMainFrame> frame;

private:
  linktest::SentFollower follower_;
};

}  // namespace apptest
