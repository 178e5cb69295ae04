/*
 * Drives the controller bus against a simulated serial line on a test clock, and supplies the
 * recording frame, requesters, fake controller and scratch log around it. Each tick services the
 * line, polls the bus and checks its deadlines, then waits in real time until the line has read
 * what the port wrote, and only then moves the test clock. The log path and port paths travel
 * through environment variables, process-wide state that constructors set and destructors unset. A
 * bus must be made before a fake controller is added, since adding one goes through the bus.
 */
#include "tests/link/LinkTestKit.h"

#include "link/CCommLog.h"

#include <algorithm>

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "link/CSerialPort.h"

namespace linktest {

bool RecordingFrame::PumpOneMessage() {
  if (messagesWaiting <= 0) return false;
  // Counted down before the callback runs, so with one message waiting a callback that pumps again
  // gets false instead of recursing.
  --messagesWaiting;
  ++pumped;
  if (onPump) onPump();
  return true;
}

OwnedRequester::OwnedRequester(CControllerBus* bus, std::vector<std::string>& journal)
    : bus_(bus), journal_(journal) {
  onEvent = [this](const std::string& e) { journal_.push_back(e); };
}

OwnedRequester::~OwnedRequester() {
  journal_.push_back("deleted");
  if (bus_) bus_->ForgetMachine(this);
}

void OwnedRequester::OnTimeout(const std::string& command) {
  RecordingRequester::OnTimeout(command);
  // Needs an object made with new that nothing else deletes; no member may be touched after this.
  if (deleteOnTimeout) delete this;
}

FakeController::FakeController(std::uint8_t address, bool checksum, CControllerBus* bus, CRequester* idle)
    : CController(address, checksum, bus, idle, "FAKE1") {
  SetFamily("Fake");
}

bool FakeController::SetChecksumMode(bool on, CRequester* r) {
  SetChecksumField(on);
  RequestStatusRefresh();
  return QueueCommand("CHS", r, "", on ? "1" : "0");
}

void FakeController::OnBinaryData(std::vector<std::uint8_t> data) {
  if (Requester()) Requester()->OnBinaryData(std::move(data));
}

bool FakeController::PrepareCommand(ControllerCommand& command, CommandExpectations& expect) {
  if (command.command == "DROP") return false;
  // A command without a table entry leaves the expectations as the caller passed them.
  if (auto it = expectations.find(command.command); it != expectations.end()) expect = it->second;
  sent.push_back(command.command);
  return true;
}

ScratchLog::ScratchLog() {
  static int counter = 0;
  path_ = (std::filesystem::path(testing::TempDir()) /
           ("qv_log_" + std::to_string(::getpid()) + "_" + std::to_string(++counter) + ".log"))
              .string();
  ::setenv("QV_LOG", path_.c_str(), 1);
  // A log held from before would take this millisecond's lines.
  CCommLog::Restart();
}

ScratchLog::~ScratchLog() {
  // The error code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove(path_, ec);
  ::unsetenv("QV_LOG");
}

// Whoever looks at the log finds QV waiting, so the lines it holds are written.
std::string ScratchLog::Read() const {
  CCommLog::Flush();
  std::ifstream file(path_, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

void ScratchLog::Clear() const {
  // Flushed first, so lines still held are cut with the rest rather than turning up after the
  // truncation.
  CCommLog::Flush();
  std::ofstream(path_, std::ios::binary | std::ios::trunc);
}

LinkHarness::LinkHarness(int startPort) : follower_(line, startPort) {
  // Every other port is missing, so no test ever reaches a real serial device.
  for (int n = 1; n <= 8; ++n) {
    const std::string path = n == startPort ? line.SlavePath() : "/nonexistent/ttyS" + std::to_string(n - 1);
    ::setenv(("QV_COM" + std::to_string(n)).c_str(), path.c_str(), 1);
  }
}

LinkHarness::~LinkHarness() {
  bus.reset();
  for (int n = 1; n <= 8; ++n) ::unsetenv(("QV_COM" + std::to_string(n)).c_str());
}

void LinkHarness::MakeBus(CMachineList* machines, CRequester* idleOperation, bool scan) {
  bus.reset();  // it holds the port
  const bool ctrlHeld = frame.ctrlHeld;
  frame.ctrlHeld = ctrlHeld || !scan;
  bus = std::make_unique<CControllerBus>(idleOperation ? idleOperation : &idle, &frame, machines, 1);
  frame.ctrlHeld = ctrlHeld;
  // Questions are dropped only when the harness itself forced Ctrl; if the test held it, they stay
  // for the test to check.
  if (!scan && !ctrlHeld) questions.Clear();
}

FakeController& LinkHarness::AddFake(std::uint8_t address, bool checksum) {
  auto fake = std::make_unique<FakeController>(address, checksum, bus.get(), &idle);
  FakeController& ref = *fake;
  bus->AddController(std::move(fake));
  return ref;
}

void SentFollower::Await(const CControllerBus* bus) {
  if (!bus || !bus->Port()) return;
  const CSerialPort* port = bus->Port();
  if (port != port_) {
    port_ = port;
    // Counts are kept as differences: 40 bytes noted and 52 now sent adds 12 to the total. Another
    // port object starts again from zero.
    portBytes_ = 0;
  }
  // Only what went out on this line's port will arrive here.
  if (port->GetPortNumber() == linePort_) sentTotal_ += port->BytesSent() - portBytes_;
  portBytes_ = port->BytesSent();
  // Real time, because the test clock stands still during this wait.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (line_.BytesRead() < sentTotal_ && std::chrono::steady_clock::now() < end) {
    line_.Service();
    std::this_thread::sleep_for(std::chrono::microseconds(20));
  }
  if (line_.BytesRead() < sentTotal_)
    ADD_FAILURE() << "waited 10 s for the " << sentTotal_ << " bytes QV sent to reach the line; " << line_.BytesRead() << " did";
  // Bytes that never come were lost on the way; waiting for them on every
  // later tick would turn the test's failure into a hang.
  sentTotal_ = std::min(sentTotal_, line_.BytesRead());
}

void LinkHarness::Tick() {
  line.Service();
  if (bus) {
    bus->PollPort();
    bus->CheckTimeouts(clock.TickMs());
  }
  // Runs before the wait, so bytes it sends through the port are awaited within the same tick.
  if (afterPoll) afterPoll();
  follower_.Await(bus.get());
  clock.Advance(1);
}

void LinkHarness::RunFor(int ms) {
  for (int i = 0; i < ms; ++i) Tick();
}

bool LinkHarness::RunUntil(const std::function<bool()>& done, int maxMs) {
  for (int i = 0; i < maxMs; ++i) {
    if (done()) return true;
    Tick();
  }
  // Checked once more, so a condition met by the last tick still counts.
  return done();
}

}  // namespace linktest
