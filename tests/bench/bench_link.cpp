// Command round trips per second through the bus, the serial port, a
// pseudo-terminal and a simulated controller that answers at once, on the
// real clock and a 1 ms tick loop like the main window's timer.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "link/CControllerBus.h"
#include "tests/link/LinkTestKit.h"

namespace {

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Asks again as soon as each answer is in.
class Repeater : public linktest::RecordingRequester {
public:
  void OnAnswer(const std::string&, const std::string&) override {
    ++answers;
    if (bus) bus->SendCommand(0, "PR", this);
  }
  void OnTimeout(const std::string&) override {
    ++timeouts;
    if (bus) bus->SendCommand(0, "PR", this);
  }
  CControllerBus* bus = nullptr;
  long answers = 0;
  long timeouts = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
  sim::SimLine line;
  sim::SimController controller(0);
  controller.Reply("PR", {"PR=1000"});
  line.Attach(controller);
  ::setenv("QV_COM1", line.SlavePath().c_str(), 1);
  ::setenv("QV_LOG", "/dev/null", 1);

  linktest::RecordingFrame frame;
  Repeater idle, requester;
  CControllerBus bus(&idle, &frame, nullptr, 1);
  bus.AddController(std::make_unique<linktest::FakeController>(0, false, &bus, &idle));
  requester.bus = &bus;

  using clock = std::chrono::steady_clock;
  const auto start = clock::now();
  const auto end = start + std::chrono::duration<double>(seconds);
  const double cpuStart = CpuSeconds();
  long ticks = 0;
  bus.SendCommand(0, "PR", &requester);
  for (auto now = start; now < end; now = clock::now()) {
    line.Service();
    bus.PollPort();
    bus.CheckTimeouts(static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count()));
    ++ticks;
    // The timer is set again for 1 ms at the end of each tick.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const double elapsed = std::chrono::duration<double>(clock::now() - start).count();
  const double cpu = CpuSeconds() - cpuStart;
  requester.bus = nullptr;

  const double rate = requester.answers / elapsed;
  const double bound = ticks / elapsed;
  std::printf("round trips: %ld in %.2f s, %ld time-outs\n", requester.answers, elapsed, requester.timeouts);
  std::printf("round trips per second: %.1f\n", rate);
  std::printf("bound (one per tick):   %.1f ticks per second\n", bound);
  std::printf("share of the bound:     %.1f %% (target 90 %%)\n", bound > 0 ? 100.0 * rate / bound : 0.0);
  std::printf("CPU time per round trip: %.1f us\n", requester.answers ? 1e6 * cpu / requester.answers : 0.0);
  return 0;
}
