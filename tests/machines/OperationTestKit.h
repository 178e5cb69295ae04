#pragma once
// The operations against simulated KDV2x and TQx3x controllers: the bus on
// a simulated line, the machine list ticked with every millisecond, and
// the family drivers with their shipped command lists.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "link/CKdv2xController.h"
#include "link/CTQx3xController.h"
#include "machines/CMachineIdle.h"
#include "machines/CMachineList.h"
#include "machines/CMachineStarter.h"
#include "platform/Files.h"
#include "tests/link/LinkTestKit.h"
#include "tests/sim/SimKdv2x.h"
#include "tests/sim/SimTQx3x.h"

namespace optest {

class OperationHarness {
public:
  OperationHarness() : machines(&h.frame), idle(&h.frame) {
    platform::SetProgramFolder(QV_BUILD_PROGRAM_DIR);
    h.MakeBus(&machines, &idle);
    idle.AttachToBus(h.bus.get());
    idle.Start();
    h.bus->SetOperationStarter(&starter);
    h.afterPoll = [this] {
      machines.Tick();
      if (afterTick) afterTick();
    };
  }
  ~OperationHarness() { platform::SetProgramFolder(""); }
  OperationHarness(const OperationHarness&) = delete;
  OperationHarness& operator=(const OperationHarness&) = delete;

  sim::SimKdv2x& Kdv(std::uint8_t address = 0, const std::string& model = "KDV20P", bool checksum = false) {
    kdvs.push_back(std::make_unique<sim::SimKdv2x>(model, address));
    kdvs.back()->SetChecksumMode(checksum);
    h.line.Attach(*kdvs.back());
    h.bus->AddController(std::make_unique<CKdv2xController>(address, checksum, h.bus.get(), &idle, model));
    return *kdvs.back();
  }
  // The TQx3x controllers talk 8N1 here, as after a change of line format.
  sim::SimTQx3x& Tqx(std::uint8_t address = 0, const std::string& model = "TQN31", bool checksum = false) {
    tqxs.push_back(std::make_unique<sim::SimTQx3x>(model, address));
    tqxs.back()->SetFormat(sim::LineFormat::k8N1);
    tqxs.back()->SetChecksumMode(checksum);
    h.line.Attach(*tqxs.back());
    h.bus->AddController(std::make_unique<CTQx3xController>(address, checksum, h.bus.get(), &idle, model));
    return *tqxs.back();
  }

  // Runs until the machine list holds only the idle operation.
  bool RunUntilIdle(int maxMs = 5000) {
    return h.RunUntil([this] { return machines.LiveCount() == 1; }, maxMs);
  }
  bool RunUntil(const std::function<bool()>& done, int maxMs = 5000) { return h.RunUntil(done, maxMs); }
  CControllerBus* Bus() { return h.bus.get(); }
  // Lines written to the line, without address prefix and checksum, since the last Clear.
  const std::vector<std::string>& Wire() { return h.line.Received(); }
  std::uint64_t Now() { return h.clock.TickMs(); }

  std::vector<std::unique_ptr<sim::SimKdv2x>> kdvs;
  std::vector<std::unique_ptr<sim::SimTQx3x>> tqxs;
  linktest::LinkHarness h;
  CMachineList machines;
  CMachineIdle idle;
  CMachineStarter starter;
  std::function<void()> afterTick;
};

}  // namespace optest
