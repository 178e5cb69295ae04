#include "tests/app/FrameHarness.h"

#include <cstdlib>

#include <QTest>
#include <QTimer>
#include <QWidget>

#include "app/CRegistry.h"
#include "platform/Files.h"

namespace apptest {

ScratchSettings::ScratchSettings() {
  CRegistry::SetStoreFolder(dir_.path());
  platform::SetProgramFolder(QV_BUILD_PROGRAM_DIR);
}

ScratchSettings::~ScratchSettings() {
  CRegistry::SetStoreFolder("");
  platform::SetProgramFolder("");
}

FrameHarness::FrameHarness() : follower_(line, 1) {
  // A test's Ctrl+key click leaves Ctrl as the last modifier seen, which a
  // new frame would take as held at its start and find no controller.
  QWidget anyWidget;
  QTest::keyRelease(&anyWidget, Qt::Key_Control);
  ::setenv("QV_COM1", line.SlavePath().c_str(), 1);
  for (int n = 2; n <= 8; ++n) Missing(n);
}

FrameHarness::~FrameHarness() {
  frame.reset();
  for (int n = 1; n <= 8; ++n) ::unsetenv(("QV_COM" + std::to_string(n)).c_str());
}

void FrameHarness::Missing(int number) {
  ::setenv(("QV_COM" + std::to_string(number)).c_str(), ("/nonexistent/ttyS" + std::to_string(number - 1)).c_str(), 1);
}

void FrameHarness::MakeFrame() {
  frame.reset();
  frame = std::make_unique<CMainFrame>(std::string(QV_BUILD_PROGRAM_DIR) + "/", false);
  // The test drives the pump itself.
  frame->PumpTimer()->stop();
}

void FrameHarness::Tick() {
  line.Service();
  if (frame) {
    frame->PumpStep();
    frame->PumpTimer()->stop();
    follower_.Await(frame->Bus());
  }
  clock.Advance(1);
}

void FrameHarness::RunFor(int ms) {
  for (int i = 0; i < ms; ++i) Tick();
}

bool FrameHarness::RunUntil(const std::function<bool()>& done, int maxMs) {
  for (int i = 0; i < maxMs; ++i) {
    if (done()) return true;
    Tick();
  }
  return done();
}

}  // namespace apptest
