#include "tests/sim/SimLine.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <thread>
#include <utility>

#include "platform/IClock.h"

namespace sim {

namespace {

constexpr std::pair<int, speed_t> kSpeeds[] = {
    {300, B300},       {600, B600},       {1200, B1200},     {2400, B2400},   {4800, B4800},
    {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600}, {115200, B115200},
    {230400, B230400}, {460800, B460800}, {921600, B921600},
};

termios SlaveSettings(int slave) {
  termios t{};
  ::tcgetattr(slave, &t);
  return t;
}

}  // namespace

SimLine::SimLine() { OpenPty(); }

SimLine::~SimLine() {
  ClosePty();
  ReleaseGoneNumber();
}

void SimLine::OpenPty() {
  char name[256] = {};
  if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
    throw std::runtime_error("openpty failed");
  }
  slavePath_ = name;
  termios t = SlaveSettings(slave_);
  ::cfmakeraw(&t);
  ::cfsetispeed(&t, B9600);
  ::cfsetospeed(&t, B9600);
  ::tcsetattr(slave_, TCSANOW, &t);
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

void SimLine::ClosePty() {
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
  master_ = slave_ = -1;
}

void SimLine::Hangup() {
  if (master_ < 0) return;
  ReadFromQv();
  // A slave end held open keeps the number; the path goes with the master all the same.
  if (goneNumber_ < 0) goneNumber_ = ::dup(slave_);
  ClosePty();
  input_.clear();
  output_.clear();
  pending_.clear();
  starting_.clear();
  // What QV wrote and is still on the wire never arrives.
  crossing_.clear();
}

void SimLine::Replug() {
  ClosePty();
  OpenPty();
  ReleaseGoneNumber();
  before_ = Settings{LineFormat::k8N1, 9600};
}

void SimLine::ReleaseGoneNumber() {
  if (goneNumber_ >= 0) ::close(goneNumber_);
  goneNumber_ = -1;
}

void SimLine::Attach(SimController& controller) { controllers_.push_back(&controller); }

void SimLine::Service() {
  if (master_ < 0) {
    // What the controllers say while the line is gone reaches nobody.
    for (SimController* controller : controllers_) controller->TakeSaid();
    return;
  }
  Flush();
  ReadFromQv();
  std::size_t at = 0;
  while (at < input_.size()) {
    if (SimController* raw = RawListener()) {
      HandOnRaw(*raw, input_[at++]);
      continue;
    }
    const std::size_t cr = input_.find('\r', at);
    if (cr == std::string::npos) break;
    const std::string line = input_.substr(at, cr - at);
    at = cr + 1;
    Carry(line);
  }
  input_.erase(0, at);
  HandOnCrossed();
  CollectSaid();
  if (byteMs_ > 0) BookStarted();
  before_ = Qv();
  WriteDue();
}

void SimLine::PaceAt(int baud) {
  byteMs_ = baud > 0 ? 10000.0 / baud : 0;
  strays_.reset();
}

void SimLine::PaceAt(int baud, const Strays& strays) {
  PaceAt(baud);
  strays_ = strays;
  jitterRandom_.seed(strays.seed);
}

double SimLine::ControllerStart(double ms) const {
  if (!strays_) return ms;
  return std::ceil(ms - strays_->phaseMs) + strays_->phaseMs;
}

// A paced line's bytes take the time of the baud they are sent at: after a switch of the
// line's rate each side's go at its own.
double SimLine::ByteMs(int baud) const { return baud > 0 ? 10000.0 / baud : byteMs_; }

double SimLine::ControllerByteMs(int baud) {
  const double byteMs = ByteMs(baud);
  if (!strays_ || strays_->jitter <= 0) return byteMs;
  std::uniform_real_distribution<double> extra(0.0, strays_->jitter);
  return byteMs * (1.0 + extra(jitterRandom_));
}

void SimLine::Carry(const std::string& line) {
  if (byteMs_ <= 0) {
    HandOn(line);
    return;
  }
  crossing_.push_back(Crossing{Cross(line.size() + 1), line, Qv(), before_});
}

void SimLine::HandOnCrossed() {
  const auto now = static_cast<double>(platform::Clock().TickMs());
  while (!crossing_.empty() && crossing_.front().overAtMs <= now) {
    const Crossing crossed = std::move(crossing_.front());
    crossing_.pop_front();
    heardAtMs_ = crossed.overAtMs;
    heard_ = &crossed;
    HandOn(crossed.line);
    heard_ = nullptr;
  }
  heardAtMs_ = -1;
}

double SimLine::Cross(std::size_t bytes) {
  const auto now = static_cast<double>(platform::Clock().TickMs());
  wireFreeMs_ = std::max(wireFreeMs_, now) + ByteMs(QvBaud()) * static_cast<double>(bytes);
  return wireFreeMs_;
}

void SimLine::Inject(const std::string& bytes) {
  if (master_ < 0) return;
  output_ += bytes;
  Flush();
}

LineFormat SimLine::QvFormat() const {
  // The pty keeps PARODD but forces CS8 and drops PARENB, so odd parity means 7O1.
  return (SlaveSettings(slave_).c_cflag & PARODD) != 0 ? LineFormat::k7O1 : LineFormat::k8N1;
}

int SimLine::QvBaud() const {
  const termios t = SlaveSettings(slave_);
  const speed_t speed = ::cfgetospeed(&t);
  for (const auto& [rate, code] : kSpeeds) {
    if (code == speed) return rate;
  }
  return 0;
}

void SimLine::ReadFromQv() {
  char buffer[512];
  for (;;) {
    const ssize_t got = ::read(master_, buffer, sizeof buffer);
    if (got <= 0) return;
    input_.append(buffer, static_cast<std::size_t>(got));
    bytesRead_ += static_cast<std::uint64_t>(got);
  }
}

SimLine::Settings SimLine::Qv() const { return {QvFormat(), QvBaud()}; }

std::optional<SimLine::Settings> SimLine::SentIn(const SimController& controller) const {
  // QV may have set its port again since the last Service, before or after it wrote what
  // was just read: a controller hears it in whichever of the two settings is its own.
  // A line that took its time to cross was written in the settings of when it was read.
  const Settings now = heard_ ? heard_->now : Qv();
  const Settings before = heard_ ? heard_->before : before_;
  const Settings own{controller.Format(), controller.Baud()};
  if (now == own || before == own) return own;
  if (now.baud == own.baud) return now;
  if (before.baud == own.baud) return before;
  return std::nullopt;
}

SimController* SimLine::RawListener() const {
  for (SimController* controller : controllers_) {
    if (controller->RawBytesWanted() > 0 && SentIn(*controller)) return controller;
  }
  return nullptr;
}

void SimLine::HandOnRaw(SimController& controller, char byte) {
  const WireByte carried =
      CarryByte(static_cast<std::uint8_t>(byte), SentIn(controller)->format, controller.Format());
  Schedule(controller.HearRaw(static_cast<char>(carried.value)), 0);
}

void SimLine::HandOn(const std::string& line) {
  received_.push_back(line);
  std::uint64_t turn = 0;
  for (SimController* controller : controllers_) {
    const std::optional<Settings> sent = SentIn(*controller);
    if (!sent) continue;
    const auto heard = CarryToController(line + "\r", sent->format, controller->Format());
    if (!heard) continue;
    auto transmissions = controller->Hear(heard->substr(0, heard->size() - 1));
    if (transmissions.empty()) continue;
    Schedule(std::move(transmissions), turn);
    turn += kTurnMs;
  }
}

void SimLine::Schedule(std::vector<SimController::Transmission> transmissions, std::uint64_t extraMs) {
  if (byteMs_ > 0) {
    SchedulePaced(std::move(transmissions), extraMs);
    return;
  }
  const std::uint64_t now = platform::Clock().TickMs();
  for (auto& t : transmissions) {
    pending_.emplace(now + t.delayMs + extraMs, Pending{std::move(t.bytes), t.format, t.baud});
  }
}

// Each byte is due when it has crossed; the wire is busy until the last one has.
void SimLine::SchedulePaced(std::vector<SimController::Transmission> transmissions, std::uint64_t extraMs) {
  // An answer starts when its line was over, not when this Service came round.
  const double now = heardAtMs_ >= 0 ? heardAtMs_ : static_cast<double>(platform::Clock().TickMs());
  for (auto& t : transmissions) {
    const double start = ControllerStart(now + static_cast<double>(t.delayMs + extraMs));
    starting_.emplace(start, Pending{std::move(t.bytes), t.format, t.baud});
  }
  BookStarted();
}

void SimLine::BookStarted() {
  const auto nextTick = static_cast<double>(platform::Clock().TickMs() + 1);
  while (!starting_.empty() && starting_.begin()->first < nextTick) {
    const auto node = starting_.extract(starting_.begin());
    wireFreeMs_ = std::max(wireFreeMs_, node.key());
    for (const char byte : node.mapped().bytes) {
      wireFreeMs_ += ControllerByteMs(node.mapped().baud);
      pending_.emplace(static_cast<std::uint64_t>(std::ceil(wireFreeMs_)),
                       Pending{std::string(1, byte), node.mapped().format, node.mapped().baud});
    }
  }
}

void SimLine::CollectSaid() {
  for (SimController* controller : controllers_) Schedule(controller->TakeSaid(), 0);
}

void SimLine::WriteDue() {
  const std::uint64_t now = platform::Clock().TickMs();
  const LineFormat qvFormat = QvFormat();
  const int qvBaud = QvBaud();
  const auto end = pending_.upper_bound(now);
  for (auto it = pending_.begin(); it != end; ++it) {
    if (it->second.baud != qvBaud) continue;
    output_ += CarryToQv(it->second.bytes, it->second.format, qvFormat);
    bytesWritten_ += it->second.bytes.size();
  }
  pending_.erase(pending_.begin(), end);
  Flush();
}

void SimLine::Flush() {
  while (!output_.empty()) {
    const int before = WaitingAtQv();
    const ssize_t done = ::write(master_, output_.data(), output_.size());
    if (done <= 0) return;  // full: the rest goes on the next Service
    output_.erase(0, static_cast<std::size_t>(done));
    if (awaitDelivery_) AwaitDelivery(before + static_cast<int>(done));
  }
}

int SimLine::WaitingAtQv() const {
  int count = 0;
  ::ioctl(slave_, FIONREAD, &count);
  return count;
}

void SimLine::AwaitDelivery(int wanted) const {
  // The pty moves written bytes to the slave's queue a moment later; QV polls that queue's
  // count, so they must be there when Service returns. The queue holds 4095 bytes at most:
  // the rest moves on as QV reads.
  constexpr int kSlaveQueueBytes = 4095;
  const int count = std::min(wanted, kSlaveQueueBytes);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (WaitingAtQv() < count && std::chrono::steady_clock::now() < end) std::this_thread::yield();
  // The test that misses them fails on what it reads; this says why.
  if (WaitingAtQv() < count)
    std::fprintf(stderr, "SimLine waited 10 s for %d bytes to reach QV's queue; %d did\n", count, WaitingAtQv());
}

}  // namespace sim
