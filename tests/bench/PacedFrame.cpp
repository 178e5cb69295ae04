/*
 * Runs a CMainFrame in real time against a simulated serial line. The constructor sets the port
 * variables and takes over the program's questions, Connect starts the line's runner and then the
 * frame, and RunUntil and RunFor spin a Qt event loop so that the frame can work. Whatever touches
 * the line or its controllers meanwhile goes through Locked.
 */
#include "tests/bench/PacedFrame.h"

#include <cstdlib>
#include <filesystem>

#include <QEventLoop>
#include <QTimer>

#include "link/CControllerBus.h"
#include "parameters/CParameters.h"

namespace bench {

PacedFrame::PacedFrame(int baud) {
  line_.PaceAt(baud);
  ::setenv("QV_COM1", line_.SlavePath().c_str(), 1);
  for (int n = 2; n <= 8; ++n) apptest::FrameHarness::Missing(n);
  platform::SetQuestions(this);
}

PacedFrame::~PacedFrame() {
  // The flag also proves that frame_ exists, which it does not if Connect was never called.
  if (makersSet_) {
    frame_->SetParameterSheetFactory(nullptr);
    frame_->SetProfileWindowMaker(nullptr);
  }
  // The frame goes first, while the line is still served and questions raised by its closing still
  // get an answer.
  frame_.reset();
  runner_.reset();
  platform::SetQuestions(nullptr);
  for (int n = 1; n <= 8; ++n) ::unsetenv(("QV_COM" + std::to_string(n)).c_str());
}

bool PacedFrame::Connect(std::uint8_t address, int maxMs) {
  // The line is served before the frame exists, so its scan finds controllers that already answer.
  runner_ = std::make_unique<sim::SimLineRunner>(line_);
  frame_ = std::make_unique<CMainFrame>(std::string(QV_BUILD_PROGRAM_DIR) + "/", false);
  // What QV writes beside itself (the last setup, the last profile) goes to the scratch folder.
  frame_->Settings().SetAppFolder(settings_.AppFolder());
  CControllerBus* bus = frame_->Bus();
  if (!RunUntil([bus] { return !bus->IsScanning(); }, maxMs)) return false;
  return bus->GetFamily(address) == "KDV2xx" && bus->CopyCommandList(address) != nullptr;
}

void PacedFrame::UseWindowMakers(IParameterSheetFactory* sheets, IProfileWindows* profiles) {
  std::filesystem::create_directories(frame_->GetAppFolder() + "KDV20");
  frame_->SetParameterSheetFactory(sheets);
  frame_->SetProfileWindowMaker(profiles);
  makersSet_ = true;
}

bool PacedFrame::RunUntil(const std::function<bool()>& done, int maxMs) {
  bool held = false;
  const auto ask = [&] {
    Locked([&] { held = done(); });
    return held;
  };
  if (ask()) return true;
  QEventLoop loop;
  QTimer check;
  check.setInterval(1);
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (ask()) loop.quit();
  });
  QTimer::singleShot(maxMs, &loop, &QEventLoop::quit);
  check.start();
  loop.exec();
  // After a time-out the condition is asked once more, as it may have come true since the last 1
  // ms check.
  return held || ask();
}

void PacedFrame::RunFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

void PacedFrame::Locked(const std::function<void()>& work) {
  // Before Connect there is no runner to share the line with, so the work runs directly.
  if (runner_) {
    runner_->Locked(work);
  } else {
    work();
  }
}

std::uint64_t PacedFrame::Bytes() {
  std::uint64_t bytes = 0;
  Locked([&] { bytes = line_.BytesRead() + line_.BytesWritten(); });
  return bytes;
}

platform::Answer PacedFrame::Ask(const std::string& text, const std::string&, platform::Buttons buttons,
                                 platform::Icon) {
  messages_.push_back(text);
  switch (buttons) {
    case platform::Buttons::Ok:
    case platform::Buttons::OkCancel: return platform::Answer::Ok;
    case platform::Buttons::YesNo:
    case platform::Buttons::YesNoCancel: return platform::Answer::Yes;
    // Falls through to Cancel, so a failed operation is not tried again and again.
    case platform::Buttons::RetryCancel: break;
  }
  return platform::Answer::Cancel;
}

}  // namespace bench
