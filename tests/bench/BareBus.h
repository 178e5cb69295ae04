#pragma once
// QV's bus without its windows, as the benchmarks measure it beside QV: the bus, its port and
// its log in a scratch place, on a simulated line paced at a baud rate (or not) whose
// controllers answer from a thread of their own, ticked as the main window's 1 ms timer is.
#include <cstdint>
#include <functional>
#include <memory>

#include "link/CControllerBus.h"
#include "tests/link/LinkTestKit.h"
#include "tests/sim/SimLine.h"
#include "tests/sim/SimLineRunner.h"

namespace bench {

class BareBus {
public:
  // baud 0: the line as fast as the pseudo-terminal.
  explicit BareBus(int baud);
  ~BareBus();

  // Lets the scan run with controller on the line (not owned); false unless it found one at address.
  bool Connect(sim::SimController& controller, std::uint8_t address, CRequester* idle);
  CControllerBus& Bus() { return *bus_; }
  // Work on the controllers while the line is held.
  void Locked(const std::function<void()>& work);

  // One tick of the main window's timer: poll, deadlines, the log's lines written, and the
  // timer set again for 1 ms.
  static void Tick(CControllerBus& bus);
  void TickFor(double seconds);

private:
  linktest::ScratchLog log_;
  sim::SimLine line_;
  std::unique_ptr<sim::SimLineRunner> runner_;
  linktest::RecordingFrame frame_;
  std::unique_ptr<CControllerBus> bus_;
};

}  // namespace bench
