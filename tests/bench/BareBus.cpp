#include "tests/bench/BareBus.h"

#include <chrono>
#include <thread>

#include "link/CCommLog.h"
#include "platform/Files.h"
#include "platform/IClock.h"
#include "tests/bench/BenchKit.h"

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kScanLimit = std::chrono::seconds(30);

}  // namespace

BareBus::BareBus(int baud) {
  platform::SetProgramFolder(QV_BUILD_PROGRAM_DIR);
  line_.PaceAt(baud);
  PointPorts(line_.SlavePath());
}

// The bus goes before the line it polls.
BareBus::~BareBus() {
  bus_.reset();
  runner_.reset();
}

bool BareBus::Connect(sim::SimController& controller, std::uint8_t address, CRequester* idle) {
  line_.Attach(controller);
  runner_ = std::make_unique<sim::SimLineRunner>(line_);
  bus_ = std::make_unique<CControllerBus>(idle, &frame_, nullptr, 1);
  for (const auto end = Clock::now() + kScanLimit; Clock::now() < end && bus_->IsScanning();) Tick(*bus_);
  return !bus_->IsScanning() && bus_->HasController(address);
}

void BareBus::Locked(const std::function<void()>& work) { runner_->Locked(work); }

void BareBus::Tick(CControllerBus& bus) {
  bus.PollPort();
  bus.CheckTimeouts(platform::Clock().TickMs());
  // As the main window's loop does before it waits: beside a window in the same process,
  // whose loop holds the log's lines, they would otherwise wait for many ticks.
  CCommLog::Flush();
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void BareBus::TickFor(double seconds) {
  const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  while (Clock::now() < end) Tick(*bus_);
}

}  // namespace bench
