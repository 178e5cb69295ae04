/*
 * Gives the tests the far end of a simulated serial line as a non-blocking descriptor. The waiting
 * reads drive the simulator themselves: they call Service, collect what has come and sleep 1 ms,
 * until enough is in or the real-time budget is spent. Reply and ReadBytes record a test failure
 * when the budget runs out, while Read and Quiet just return what came.
 */
#include "tests/sim/QvPort.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace sim {

namespace {

using namespace std::chrono_literals;

// Waits for what must come end at it, so a loaded machine never reaches it.
constexpr auto kReplyBudget = 10000ms;
// A silent line costs this whole time on every call, so it is kept short.
constexpr auto kQuietBudget = 40ms;

}  // namespace

void QvPort::Open(const std::string& path) { fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK); }

void QvPort::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

int QvPort::Waiting() const {
  // Stays -1 when the ioctl fails, which tells a failure from an empty buffer.
  int count = -1;
  ::ioctl(fd_, FIONREAD, &count);
  return count;
}

void QvPort::Configure(speed_t speed, LineFormat format) {
  termios t{};
  ::tcgetattr(fd_, &t);
  ::cfmakeraw(&t);
  // The size bits form one field, so they are cleared before CS7 or CS8 is put in.
  t.c_cflag &= ~(CSIZE | PARENB | PARODD);
  t.c_cflag |= format == LineFormat::k7O1 ? (CS7 | PARENB | PARODD) : CS8;
  ::cfsetispeed(&t, speed);
  ::cfsetospeed(&t, speed);
  ::tcsetattr(fd_, TCSANOW, &t);
}

void QvPort::Write(const std::string& bytes) {
  ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// Reads until nothing is left; a failed read ends the loop in the same way as an empty line.
std::string QvPort::ReadNow() {
  std::string got;
  char buffer[4096];
  for (ssize_t n = ::read(fd_, buffer, sizeof buffer); n > 0; n = ::read(fd_, buffer, sizeof buffer)) {
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

std::string QvPort::Read(SimLine& line, std::chrono::milliseconds budget, std::size_t lines) {
  std::string got;
  const auto end = std::chrono::steady_clock::now() + budget;
  while (std::chrono::steady_clock::now() < end) {
    line.Service();
    got += ReadNow();
    if (std::count(got.begin(), got.end(), '\r') >= static_cast<long>(lines)) return got;
    std::this_thread::sleep_for(1ms);
  }
  return got;
}

std::string QvPort::ReadBytes(SimLine& line, std::size_t count) {
  std::string got;
  const auto end = std::chrono::steady_clock::now() + kReplyBudget;
  while (std::chrono::steady_clock::now() < end && got.size() < count) {
    line.Service();
    got += ReadNow();
    std::this_thread::sleep_for(1ms);
  }
  if (got.size() < count) ADD_FAILURE() << "waited 10 s for " << count << " bytes at QV's end; " << got.size() << " came";
  return got;
}

std::string QvPort::Reply(SimLine& line, std::size_t lines) {
  std::string got = Read(line, kReplyBudget, lines);
  if (std::count(got.begin(), got.end(), '\r') < static_cast<long>(lines))
    ADD_FAILURE() << "waited 10 s for " << lines << " lines at QV's end; came: \"" << got << '"';
  return got;
}

std::string QvPort::Quiet(SimLine& line) { return Read(line, kQuietBudget); }

}  // namespace sim
