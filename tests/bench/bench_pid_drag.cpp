// The KP slider of the PID tuning page dragged from its bottom to its top, one command per
// notification, on the real clock, to a simulated KDV2x on a line paced at 9600 baud that
// puts its bytes out one by one. For each drag: the time from the slider's release to the
// controller holding the last value, beside the wire time of the commands sent; and from
// the drag's start, beside its limit: the line cannot carry the commands faster than
// their wire time, nor finish before the drag and then its last command have gone.
// Fails when the controller does not hold the last value or a message came up.
//
//   bench_pid_drag
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include <QApplication>
#include <QSlider>

#include "link/CControllerBus.h"
#include "parameters/CParameters.h"
#include "setup/windows/IKDV20Sheet.h"
#include "tests/bench/PacedFrame.h"
#include "tests/sim/SimKdv2x.h"
#include "tuning/windows/CManualPIDPage.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kAddress = 5;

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
  int stepMs;         // between two
};

struct Result {
  int commands = 0;
  double dragMs = 0;
  double releaseToHeldMs = 0;
  double startToHeldMs = 0;
  double wireMs = 0;      // of every byte the drag's commands and answers put on the line
  double lastWireMs = 0;  // of the last command and its answer
  bool held = false;
};

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

class DragBench {
public:
  bool Open() {
    kdv_.Store().Set("CB", 14, "1");
    kdv_.Store().Set("KP", std::nullopt, "0.0");
    qv_.Attach(kdv_);
    if (!qv_.Connect(kAddress)) return false;
    set_ = qv_.Frame().Bus()->CopyCommandList(kAddress);
    page_.AttachParameters(set_.get(), &sheet_);
    page_.SetOnline(true);
    page_.show();
    if (!qv_.RunUntil([&] { return page_.IsRead(); }, 60000)) return false;
    qv_.RunFor(200);
    slider_ = page_.findChild<QSlider*>("id1192");
    return slider_ != nullptr;
  }

  Result Run(const Drag& drag) {
    if (!ToBottom()) return {};
    Result r;
    int before = 0;
    qv_.Locked([&] { before = Sent(); });
    const std::uint64_t bytes = qv_.Bytes();
    const auto start = Clock::now();
    for (int i = 1; i <= drag.notifications; ++i) {
      slider_->setSliderPosition(slider_->minimum() +
                                 (slider_->maximum() - slider_->minimum()) * i / drag.notifications);
      if (drag.stepMs > 0 && i < drag.notifications) qv_.RunFor(drag.stepMs);
    }
    const auto release = Clock::now();
    r.dragMs = MsSince(start);
    r.held = qv_.RunUntil([&] { return Holds(slider_->maximum()) && Sent() - before == drag.notifications; }, 120000);
    r.releaseToHeldMs = std::chrono::duration<double, std::milli>(Clock::now() - release).count();
    r.startToHeldMs = MsSince(start);
    qv_.Locked([&] { r.commands = Sent() - before; });
    r.wireMs = qv_.WireMs(qv_.Bytes() - bytes);
    r.lastWireMs = r.commands > 0 ? r.wireMs / r.commands : 0;
    return r;
  }

  void Close() { page_.Detach(); }
  bool Quiet() const { return qv_.Messages().empty(); }

private:
  // Asked with the line held.
  int Sent() const {
    return static_cast<int>(std::count_if(kdv_.Commands().begin(), kdv_.Commands().end(),
                                          [](const std::string& c) { return c.rfind("KP=", 0) == 0; }));
  }
  bool Holds(int position) {
    const std::string v = kdv_.Store().Value("KP");
    return !v.empty() && std::stod(v) == position / 10.0;
  }
  bool ToBottom() {
    slider_->setSliderPosition(slider_->minimum());
    return qv_.RunUntil([&] { return Holds(slider_->minimum()); }, 10000);
  }

  bench::PacedFrame qv_;
  sim::SimKdv2x kdv_{"KDV20P", kAddress};
  std::unique_ptr<CParameters> set_;
  Sheet sheet_;
  CManualPIDPage page_;
  QSlider* slider_ = nullptr;
};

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
  DragBench bench;
  if (!bench.Open()) {
    std::fprintf(stderr, "the simulated KDV2x was not found or the page not read\n");
    return 1;
  }
  std::printf("KP slider 0..1000 (0.0..100.0), real clock, line paced at %d baud, bytes one by one\n",
              bench::PacedFrame::kBaud);
  bool ok = true;
  for (const Drag& drag : drags) {
    const Result r = bench.Run(drag);
    const double limit = std::max(r.wireMs, r.dragMs + r.lastWireMs);
    std::printf("%-40s %4d commands  release to held %7.0f ms (wire of the commands %7.0f ms)  "
                "start to held %7.0f ms, limit %7.0f ms (%.2f)%s\n",
                drag.name, r.commands, r.releaseToHeldMs, r.wireMs, r.startToHeldMs, limit,
                limit > 0 ? r.startToHeldMs / limit : 0.0, r.held ? "" : "  NOT HELD");
    ok = ok && r.held && r.commands == drag.notifications;
  }
  bench.Close();
  if (!bench.Quiet()) {
    std::fprintf(stderr, "QV showed a message\n");
    ok = false;
  }
  return ok ? 0 : 1;
}
