#pragma once
// QV's main frame on the real clock, its COM1 a simulated line paced at 9600 baud (or not) whose
// controllers answer from a thread of their own, with the program folder the build
// makes and settings and log in scratch places. Messages and questions are answered
// (OK, Yes) and kept, so that a benchmark can fail on one it did not expect.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/CMainFrame.h"
#include "platform/IQuestions.h"
#include "tests/app/FrameHarness.h"
#include "tests/link/LinkTestKit.h"
#include "tests/sim/SimLine.h"
#include "tests/sim/SimLineRunner.h"

namespace bench {

class PacedFrame : public platform::IQuestions {
public:
  static constexpr int kBaud = 9600;

  // baud 0: the line as fast as the pseudo-terminal.
  explicit PacedFrame(int baud = kBaud);
  ~PacedFrame() override;

  // Before Connect; not owned.
  void Attach(sim::SimController& controller) { line_.Attach(controller); }
  // Makes the frame and lets its scan run; false unless the scan ended with a KDV2xx at
  // address whose command list QV read.
  bool Connect(std::uint8_t address, int maxMs = 30000);

  // The sheets and profile windows the frame's commands open come from these (not owned) until
  // the frame goes; the sheets' folder is made.
  void UseWindowMakers(IParameterSheetFactory* sheets, IProfileWindows* profiles);

  // QV's own loop, until done holds (asked with the line held) or maxMs have gone.
  bool RunUntil(const std::function<bool()>& done, int maxMs);
  void RunFor(int ms);
  // Work on the controllers while the line is held.
  void Locked(const std::function<void()>& work);

  // Bytes both ways so far, and the wire's time for a count of them.
  std::uint64_t Bytes();
  double WireMs(std::uint64_t bytes) const { return line_.WireMs(bytes); }

  CMainFrame& Frame() { return *frame_; }
  const std::vector<std::string>& Messages() const { return messages_; }

  platform::Answer Ask(const std::string& text, const std::string& caption, platform::Buttons buttons,
                       platform::Icon icon) override;

private:
  linktest::ScratchLog log_;
  apptest::ScratchSettings settings_;
  sim::SimLine line_;
  std::unique_ptr<sim::SimLineRunner> runner_;
  std::unique_ptr<CMainFrame> frame_;
  std::vector<std::string> messages_;
  bool makersSet_ = false;
};

}  // namespace bench
