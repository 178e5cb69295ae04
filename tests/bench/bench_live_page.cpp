// The CPU that a sheet page polling live costs per answer: the real main page of the KDV2xx
// sheet, the sheet opened by the frame's command, online, polling a simulated KDV2x on a line as fast as a pseudo-terminal, so
// that the main window's 1 ms tick, which runs whatever the traffic, costs as little as it
// can per answer. Beside it, in the same run, as its limit, the same poll to the same
// controller with no page to tell: the bus, the driver and the poll operation alone. CPU is
// QV's thread's (the controller answers from a thread of its own). Then the page once more
// while the controller's inputs change at every read, so that its lamps repaint, which is
// shown with its ratio but not held to the limit. Fails when a case measured no answers, a
// message came up, or the page at rest costs more than twice the poll alone.
//
//   bench_live_page [seconds [baud]]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>

#include "link/CControllerBus.h"
#include "machines/CMachineParameterPoll.h"
#include "parameters/CParameters.h"
#include "setup/windows/CKDV20Dlg.h"
#include "setup/windows/CKDV20PageBase.h"
#include "setup/windows/CSetupSheetFactory.h"
#include "setup/windows/KDV20Pages.h"
#include "tuning/windows/KDV20TuningPages.h"
#include "tests/bench/BenchKit.h"
#include "tests/bench/PacedFrame.h"
#include "tests/sim/SimKdv2x.h"

namespace {

constexpr int kAddress = 5;
constexpr double kLimitRatio = 2.0;

// The inputs change at every read when asked to: the page's lamps then show something new
// at every answer.
class Kdv2xWithInputs : public sim::SimKdv2x {
public:
  Kdv2xWithInputs() : SimKdv2x("KDV20P", kAddress) {}
  std::vector<Transmission> Hear(const std::string& line) override {
    if (changing && line.size() >= 2 && line.compare(line.size() - 2, 2, "IN") == 0)
      Store().Set("IN", std::nullopt, std::to_string(++count_ % 256));
    return SimKdv2x::Hear(line);
  }
  bool changing = false;

private:
  int count_ = 0;
};

struct Measured {
  std::size_t answers = 0;
  double seconds = 0;
  double cpu = 0;
  double CpuPerAnswerUs() const { return answers > 0 ? 1e6 * cpu / static_cast<double>(answers) : 0; }
  double Rate() const { return seconds > 0 ? static_cast<double>(answers) / seconds : 0; }
};

class LivePage {
public:
  explicit LivePage(int baud) : qv_(baud) {}
  bool Open() {
    SetKDV20TuningPageMaker(CreateKDV20TuningPage);
    qv_.Attach(kdv_);
    if (!qv_.Connect(kAddress)) return false;
    set_ = qv_.Frame().Bus()->CopyCommandList(kAddress);
    return set_ != nullptr;
  }

  // The sheet opened as the frame's command opens it, its main page on show; measured once
  // the page's read is in and its poll runs.
  Measured Page(double seconds) {
    CMainFrame& frame = qv_.Frame();
    frame.SetParameterSheetFactory(&sheets_);
    frame.ToggleParameterSheet(kAddress, 0);
    CKDV20Dlg* sheet = nullptr;
    const bool polling = qv_.RunUntil(
        [&] {
          sheet = frame.findChild<CKDV20Dlg*>();
          return sheet && sheet->isVisible() && sheet->Page(0)->IsRead() && sheet->Page(0)->IsPolling();
        },
        60000);
    const Measured m = polling ? Measure(seconds) : Measured{};
    frame.ToggleParameterSheet(kAddress, 0);
    qv_.RunUntil([&] { return !frame.findChild<CKDV20Dlg*>(); }, 10000);
    frame.SetParameterSheetFactory(nullptr);
    return m;
  }

  // The page's poll with nobody to tell.
  Measured PollAlone(double seconds) {
    auto* poll = new CMachineParameterPoll(qv_.Frame().Bus(), kAddress, 100, set_.get(), nullptr);
    poll->Start();
    qv_.RunFor(200);
    const Measured m = Measure(seconds);
    poll->Abort();
    qv_.RunFor(200);
    return m;
  }

  bool Quiet() const { return qv_.Messages().empty(); }
  void ChangeInputs(bool on) {
    qv_.Locked([&] { kdv_.changing = on; });
  }

private:
  std::size_t Heard() {
    std::size_t heard = 0;
    qv_.Locked([&] { heard = kdv_.Commands().size(); });
    return heard;
  }
  Measured Measure(double seconds) {
    qv_.RunFor(200);
    const std::size_t before = Heard();
    const double cpu = bench::ThreadCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    qv_.RunFor(static_cast<int>(seconds * 1000));
    Measured m;
    m.cpu = bench::ThreadCpuSeconds() - cpu;
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m.answers = Heard() - before;
    return m;
  }

  bench::PacedFrame qv_;
  Kdv2xWithInputs kdv_;
  std::unique_ptr<CParameters> set_;
  CSetupSheetFactory sheets_;
};

void Print(const char* legend, const Measured& m) {
  std::printf("%-44s %6zu answers, %5.0f a second, %6.1f us CPU an answer (%.1f %% of a core)\n", legend, m.answers,
              m.Rate(), m.CpuPerAnswerUs(), m.seconds > 0 ? 100 * m.cpu / m.seconds : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
  const int baud = argc > 2 ? std::atoi(argv[2]) : 0;
  LivePage bench(baud);
  if (!bench.Open()) {
    std::fprintf(stderr, "the simulated KDV2x was not found\n");
    return 1;
  }
  std::printf("real clock, line %s, %.0f s each\n", baud > 0 ? ("paced at " + std::to_string(baud) + " baud").c_str() : "unpaced", seconds);
  const Measured alone = bench.PollAlone(seconds);
  Print("poll alone: bus, driver and poll operation", alone);
  const Measured steady = bench.Page(seconds);
  Print("sheet open, its main page polling live", steady);
  bench.ChangeInputs(true);
  const Measured page = bench.Page(seconds);
  Print("the same, the inputs changing at every read", page);
  if (alone.answers == 0 || steady.answers == 0 || page.answers == 0) {
    std::fprintf(stderr, "no answers measured\n");
    return 1;
  }
  const double ratio = steady.CpuPerAnswerUs() / alone.CpuPerAnswerUs();
  std::printf("page / poll alone: %.2f, limit %.2f%s; with the inputs changing %.2f\n", ratio, kLimitRatio,
              ratio <= kLimitRatio ? "" : "  TOO COSTLY", page.CpuPerAnswerUs() / alone.CpuPerAnswerUs());
  if (!bench.Quiet()) {
    std::fprintf(stderr, "QV showed a message\n");
    return 1;
  }
  return ratio <= kLimitRatio ? 0 : 1;
}
