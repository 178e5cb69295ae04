// A PID slider of the PID tuning page dragged from its bottom to its top, one command per
// notification, on a simulated KDV2x whose line is paced at 9600 baud (8N1: ten bits a byte,
// the command and its answer one after the other on the wire). All on the test clock: the
// figure is how many milliseconds of line time after the drag's last notification the
// controller holds the slider's last value.
//
//   bench_pid_drag
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QSlider>

#include "link/CControllerBus.h"
#include "parameters/CParameters.h"
#include "platform/IClock.h"
#include "setup/IKDV20Sheet.h"
#include "tests/app/FrameHarness.h"
#include "tests/sim/SimKdv2x.h"
#include "tuning/CManualPIDPage.h"

namespace {

constexpr int kAddress = 5;
constexpr double kBaud = 9600;
constexpr double kBitsPerByte = 10;

// Every answer waits until the line has carried the command and then the answer itself.
class PacedKdv2x : public sim::SimKdv2x {
public:
  PacedKdv2x() : SimKdv2x("KDV20P", kAddress) {}
  std::vector<Transmission> Hear(const std::string& line) override {
    std::vector<Transmission> out = SimKdv2x::Hear(line);
    std::size_t bytes = line.size() + 1;
    for (const Transmission& t : out) bytes += t.bytes.size();
    const double now = static_cast<double>(platform::Clock().TickMs());
    freeAt_ = std::max(freeAt_, now) + 1000.0 * kBitsPerByte * static_cast<double>(bytes) / kBaud;
    const auto wait = static_cast<std::uint64_t>(std::ceil(freeAt_ - now));
    for (Transmission& t : out) t.delayMs += wait;
    return out;
  }

private:
  double freeAt_ = 0;
};

class Sheet : public IKDV20Sheet {
public:
  void SetPageProgress(int, int) override {}
  void SetModified(bool) override {}
  void SetAddress(std::uint8_t) override {}
  void SetBusy(bool) override {}
  void ClearBusy(bool) override {}
  void PageFailed() override {}
};

struct Drag {
  const char* name;
  int notifications;  // evenly from the bottom to the top
  int stepMs;         // of line time between two
};

struct Result {
  int notifications = 0;
  int commands = 0;
  std::uint64_t afterMs = 0;
  bool held = false;
};

int Sent(const sim::SimKdv2x& kdv, const std::string& prefix) {
  return static_cast<int>(std::count_if(kdv.Commands().begin(), kdv.Commands().end(),
                                        [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
}

Result Run(const Drag& drag) {
  apptest::FrameHarness h;
  PacedKdv2x kdv;
  kdv.Store().Set("CB", 14, "1");
  kdv.Store().Set("KP", std::nullopt, "0.0");
  h.line.Attach(kdv);
  h.MakeFrame();
  h.RunUntil([&] { return !h.frame->Bus()->IsScanning(); }, 60000);
  std::unique_ptr<CParameters> set = h.frame->Bus()->CopyCommandList(kAddress);
  if (!set) return {};
  Sheet sheet;
  CManualPIDPage page;
  page.AttachParameters(set.get(), &sheet);
  page.SetOnline(true);
  page.show();
  h.RunUntil([&] { return page.IsRead(); }, 60000);
  h.RunFor(200);

  auto* slider = page.findChild<QSlider*>("id1192");
  const int before = Sent(kdv, "KP=");
  Result r;
  for (int i = 1; i <= drag.notifications; ++i) {
    slider->setSliderPosition(slider->minimum() + (slider->maximum() - slider->minimum()) * i / drag.notifications);
    ++r.notifications;
    h.RunFor(drag.stepMs);
  }
  const std::uint64_t end = platform::Clock().TickMs();
  const double top = slider->maximum() / 10.0;
  r.held = h.RunUntil(
      [&] {
        const std::string v = kdv.Store().Value("KP");
        return !v.empty() && std::stod(v) == top && Sent(kdv, "KP=") - before == r.notifications;
      },
      600000);
  r.afterMs = platform::Clock().TickMs() - end;
  r.commands = Sent(kdv, "KP=") - before;
  page.Detach();
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const Drag drags[] = {
      {"every position, no time between", 1000, 0},
      {"2 s drag, a notification each 16 ms", 125, 16},
      {"1 s drag, a notification each 16 ms", 62, 16},
      {"0.25 s drag, a notification each 16 ms", 15, 16},
  };
  std::printf("KP slider 0..1000 (0.0..100.0), line paced at %.0f baud\n", kBaud);
  for (const Drag& drag : drags) {
    const Result r = Run(drag);
    std::printf("%-40s notifications %5d  commands %5d  last value held %7llu ms after the drag%s\n", drag.name,
                r.notifications, r.commands, static_cast<unsigned long long>(r.afterMs), r.held ? "" : "  (NOT HELD)");
  }
  return 0;
}
