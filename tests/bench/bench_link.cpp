// Command round trips per second through the bus, the serial port and a pseudo-terminal to a
// simulated KDV2x in a child process, on the real clock and a 1 ms tick loop like the main
// window's timer. Beside it, in the same run, a bare loop writes the same command to the same
// line and reads the same answer: on the same 1 ms tick, taking turns with QV in short rounds
// so that both see the same machine, and then once as fast as it can. Fails when QV costs more
// than twice the bare 1 ms loop's CPU per round trip.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "link/CCommLog.h"
#include "link/CController.h"
#include "link/CControllerBus.h"
#include "link/CSerialPort.h"
#include "platform/Files.h"
#include "platform/IClock.h"
#include "tests/link/LinkTestKit.h"
#include "tests/sim/SimKdv2x.h"
#include "tests/bench/BenchKit.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kTick = std::chrono::milliseconds(1);
constexpr auto kScanLimit = std::chrono::seconds(10);
constexpr double kLimitRatio = 2.0;
constexpr double kRoundSeconds = 0.1;
const std::string kCommand = "PR";

// Round trips over wall and CPU time of this process only.
struct Measured {
  long trips = 0;
  double seconds = 0;
  double cpu = 0;
  double Rate() const { return seconds > 0 ? trips / seconds : 0; }
  double CpuPerTripUs() const { return trips > 0 ? 1e6 * cpu / trips : 0; }
};

// Times the loop until the deadline it is given.
Measured Measure(double seconds, const std::function<long(Clock::time_point)>& loop) {
  const auto start = Clock::now();
  const double cpuStart = bench::CpuSeconds();
  const long trips = loop(start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)));
  return {trips, std::chrono::duration<double>(Clock::now() - start).count(), bench::CpuSeconds() - cpuStart};
}

// The controller answers from a child process, so none of its CPU is counted here; it ends
// when the parent closes the pipe or goes.
pid_t StartController(sim::SimLine& line, int& quit) {
  int ends[2];
  if (::pipe(ends) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid != 0) {
    ::close(ends[0]);
    quit = ends[1];
    return pid;
  }
  ::close(ends[1]);
  line.LetQvReadAlongside();
  pollfd waits[] = {{line.FarEnd(), POLLIN, 0}, {ends[0], POLLIN, 0}};
  for (;;) {
    // The 1 ms bound lets answers that are due later go out.
    ::poll(waits, 2, 1);
    if (waits[1].revents != 0) ::_exit(0);
    line.Service();
  }
}

// Asks again as soon as each answer is in; keeps the last answer.
class Repeater : public CRequester {
public:
  void OnReceiveProgress(unsigned) override {}
  void OnAnswer(const std::string& line, const std::string&) override {
    ++answers;
    answer = line;
    Again();
  }
  bool OnPartAnswer(const std::string&) override { return false; }
  void OnTimeout(const std::string&) override {
    ++failures;
    Again();
  }
  void OnBinaryData(std::vector<std::uint8_t>) override {}
  void OnError(int, const std::string&, const std::string&) override { ++failures; }
  void OnWarning(int, const std::string&, const std::string&) override { ++failures; }
  bool WantsPartAnswers() const override { return false; }

  CControllerBus* bus = nullptr;
  long answers = 0;
  long failures = 0;
  std::string answer;

private:
  void Again() {
    if (bus) bus->SendCommand(0, kCommand, this);
  }
};

// One tick of the main window's timer; the timer is set again for 1 ms at its end, and the
// log's lines are written as the window's loop goes to wait.
void Tick(CControllerBus& bus) {
  bus.PollPort();
  bus.CheckTimeouts(platform::Clock().TickMs());
  CCommLog::Flush();
  std::this_thread::sleep_for(kTick);
}

bool TickUntil(CControllerBus& bus, const std::function<bool()>& done, Clock::duration limit) {
  for (const auto end = Clock::now() + limit; Clock::now() < end;) {
    if (done()) return true;
    Tick(bus);
  }
  return done();
}

// QV's bus on the line, found by its own scan; it measures in rounds, with the line left idle
// between them.
class QvSide {
public:
  QvSide() : bus_(&idle_, &frame_, nullptr, 1) {}

  bool Scan() {
    const auto scanStart = Clock::now();
    if (!TickUntil(bus_, [&] { return !bus_.IsScanning() && bus_.HasController(0) && !bus_.IsBusy(); }, kScanLimit))
      return false;
    std::printf("scan: %s at address 0 on COM%d in %.2f s\n", bus_.GetModel(0).c_str(), bus_.GetPortNumber(),
                std::chrono::duration<double>(Clock::now() - scanStart).count());
    return true;
  }

  // Round trips until the deadline; the last command's answer is waited for outside the round.
  Measured Round(double seconds) {
    const long strayBefore = idle_.answers;
    const long answersBefore = requester_.answers;
    const std::uint64_t sentBefore = bus_.Port()->BytesSent();
    requester_.bus = &bus_;
    const Measured measured = Measure(seconds, [&](Clock::time_point end) {
      if (!bus_.SendCommand(0, kCommand, &requester_)) return 0L;
      while (Clock::now() < end) Tick(bus_);
      return requester_.answers - answersBefore;
    });
    requester_.bus = nullptr;
    const long out = requester_.answers + 1;
    if (!TickUntil(bus_, [&] { return requester_.answers + requester_.failures >= out && !bus_.IsBusy(); },
                   std::chrono::seconds(1)))
      ++failures_;
    failures_ += idle_.answers - strayBefore;
    bytesSent_ += bus_.Port()->BytesSent() - sentBefore;
    commands_ += measured.trips + 1;
    return measured;
  }

  long Failures() const { return failures_ + requester_.failures; }
  double BytesPerCommand() const { return commands_ > 0 ? static_cast<double>(bytesSent_) / commands_ : 0; }
  const std::string& Answer() const { return requester_.answer; }  // the last one, as it came off the line

private:
  linktest::RecordingFrame frame_;
  Repeater idle_, requester_;
  CControllerBus bus_;
  long failures_ = 0;
  std::uint64_t bytesSent_ = 0;
  long commands_ = 0;
};

// The line as QV's serial device set it: raw, 9600 8N1, reads that never wait.
int OpenBare(const std::string& path) { return ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK); }

bool WriteAll(int fd, const std::string& bytes) {
  return ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

void ReadNow(int fd, std::string& into) {
  char buffer[256];
  for (ssize_t n = ::read(fd, buffer, sizeof buffer); n > 0; n = ::read(fd, buffer, sizeof buffer)) {
    into.append(buffer, static_cast<std::size_t>(n));
  }
}

// Like QV's tick: looks once per 1 ms and sends again in the tick the answer is seen.
long PacedLoop(int fd, const std::string& command, const std::string& answer, Clock::time_point end) {
  long trips = 0;
  std::string got;
  if (!WriteAll(fd, command)) return -1;
  while (Clock::now() < end) {
    ReadNow(fd, got);
    if (got.find('\r') != std::string::npos) {
      if (got != answer) return -1;
      ++trips;
      got.clear();
      if (!WriteAll(fd, command)) return -1;
    }
    std::this_thread::sleep_for(kTick);
  }
  return trips;
}

// Waits on the line for each answer and sends again at once.
long UnpacedLoop(int fd, const std::string& command, const std::string& answer, Clock::time_point end) {
  long trips = 0;
  pollfd wait{fd, POLLIN, 0};
  while (Clock::now() < end) {
    if (!WriteAll(fd, command)) return -1;
    std::string got;
    while (got.find('\r') == std::string::npos) {
      if (::poll(&wait, 1, 1000) <= 0) return -1;
      ReadNow(fd, got);
    }
    if (got != answer) return -1;
    ++trips;
  }
  return trips;
}

// The last command's answer, once its round has ended, so that it does not reach the other side.
bool Drain(int fd) {
  pollfd wait{fd, POLLIN, 0};
  for (std::string got; got.find('\r') == std::string::npos; ReadNow(fd, got))
    if (::poll(&wait, 1, 1000) <= 0) return false;
  return true;
}

using BareLoop = long (*)(int, const std::string&, const std::string&, Clock::time_point);

std::optional<Measured> MeasureBare(int fd, const std::string& answer, double seconds, BareLoop loop) {
  const Measured measured = Measure(seconds, [&](Clock::time_point end) { return loop(fd, kCommand + "\r", answer, end); });
  if (measured.trips <= 0) return std::nullopt;
  if (loop == PacedLoop && !Drain(fd)) return std::nullopt;
  return measured;
}

void Add(Measured& total, const Measured& round) {
  total.trips += round.trips;
  total.seconds += round.seconds;
  total.cpu += round.cpu;
}

void PrintRow(const char* name, const Measured& m) {
  std::printf("%-22s %8ld in %.2f s  %8.1f per second  %7.1f us CPU each\n", name, m.trips, m.seconds, m.Rate(),
              m.CpuPerTripUs());
}

void PrintRatio(const char* name, const Measured& qv, const Measured& bare) {
  std::printf("QV against %-12s rate %5.1f %%, CPU per round trip %.2f times\n", name,
              100.0 * qv.Rate() / bare.Rate(), qv.CpuPerTripUs() / bare.CpuPerTripUs());
}

std::string Shown(const std::string& bytes) {
  std::string shown;
  for (const char c : bytes) shown += c == '\r' ? std::string("\\r") : std::string(1, c);
  return shown;
}

int Fail(const char* why) {
  std::printf("measured nothing: %s\n", why);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
  platform::SetProgramFolder(QV_BUILD_PROGRAM_DIR);
  sim::SimLine line;
  sim::SimKdv2x controller("KDV20P", 0);
  line.Attach(controller);
  bench::PointPorts(line.SlavePath());
  ::setenv("QV_LOG", "/dev/null", 1);
  // As the main window has it.
  CCommLog::HoldLines(true);

  int quit = -1;
  const pid_t child = StartController(line, quit);
  if (child < 0) return Fail("no child process for the controller");
  QvSide qv;
  const bool found = qv.Scan();
  // QV and the bare loop take turns, so that a busy moment of the machine falls on both alike;
  // the machine's pace drifts within a second, by half of a round trip's CPU.
  const int kRounds = std::max(6, static_cast<int>(seconds / kRoundSeconds));
  Measured qvTotal;
  std::optional<Measured> paced = Measured{}, unpaced;
  const int bare = found ? OpenBare(line.SlavePath()) : -1;
  for (int round = 0; bare >= 0 && paced && round < kRounds; ++round) {
    Add(qvTotal, qv.Round(seconds / kRounds));
    if (qvTotal.trips == 0) break;
    const std::optional<Measured> pacedRound = MeasureBare(bare, qv.Answer(), seconds / kRounds, PacedLoop);
    if (pacedRound) Add(*paced, *pacedRound);
    else paced.reset();
  }
  if (paced && qvTotal.trips > 0) unpaced = MeasureBare(bare, qv.Answer(), seconds, UnpacedLoop);
  if (bare >= 0) ::close(bare);
  ::close(quit);
  ::waitpid(child, nullptr, 0);

  if (!found) return Fail("no controller found");
  if (qvTotal.trips == 0) return Fail("no answer reached QV");
  std::printf("command \"%s\\r\" (%zu bytes; QV wrote %.2f per round trip), answer \"%s\"\n", kCommand.c_str(),
              kCommand.size() + 1, qv.BytesPerCommand(), Shown(qv.Answer()).c_str());
  PrintRow("QV, 1 ms tick", qvTotal);
  if (paced) PrintRow("bare loop, 1 ms tick", *paced);
  if (unpaced) PrintRow("bare loop, unpaced", *unpaced);
  if (qv.Failures() > 0) std::printf("time-outs, errors and stray lines: %ld\n", qv.Failures());
  if (!paced || !unpaced) return Fail("a bare loop got no answer or another answer than QV's");
  PrintRatio("1 ms tick:", qvTotal, *paced);
  PrintRatio("unpaced:", qvTotal, *unpaced);
  const double ratio = qvTotal.CpuPerTripUs() / paced->CpuPerTripUs();
  std::printf("QV / bare 1 ms loop CPU per round trip: %.2f, limit %.2f%s\n", ratio, kLimitRatio,
              ratio <= kLimitRatio ? "" : "  TOO COSTLY");
  const bool wroteTheCommand = qv.BytesPerCommand() == static_cast<double>(kCommand.size() + 1);
  return qv.Failures() == 0 && wroteTheCommand && ratio <= kLimitRatio ? 0 : 1;
}
