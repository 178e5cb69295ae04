/*
 * Drives a serial line through a termios descriptor that does not block. Open takes the device for
 * this process and notes whether it is a pseudo-terminal, Apply sets the format and remembers it,
 * and ReadBackMatches compares that copy with what the driver reports. Waiting, Read and Write
 * pass their failures to NoteFailure, which keeps the sign of a vanished device for Lost until the
 * next Open. After Open, Apply has to succeed before Current or ReadBackMatches says anything
 * about the device.
 */
#include "platform/SerialDevice.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/IClock.h"

namespace platform {

namespace {

constexpr std::pair<int, speed_t> kSpeeds[] = {
    {300, B300},       {600, B600},       {1200, B1200},     {2400, B2400},   {4800, B4800},
    {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600}, {115200, B115200},
    {230400, B230400}, {460800, B460800}, {921600, B921600},
};

// The Unix 98 pseudo-terminal slaves, which openpty hands out.
constexpr unsigned kFirstPtySlaveMajor = 136;
constexpr unsigned kLastPtySlaveMajor = 143;

bool SpeedOf(int baud, speed_t& speed) {
  for (const auto& [rate, code] : kSpeeds) {
    if (rate == baud) {
      speed = code;
      return true;
    }
  }
  return false;
}

}  // namespace

bool FormatHeld(const LineSettings& applied, unsigned int controlFlags, int baud, bool pseudoTerminal) {
  const bool twoStops = (controlFlags & CSTOPB) != 0;
  const bool odd = (controlFlags & PARODD) != 0;
  if (baud != applied.baud || twoStops != (applied.stopBits == 2) || odd != (applied.parity == 1)) return false;
  // A pseudo-terminal always reports 8 data bits and no parity enable.
  if (pseudoTerminal) return true;
  const bool sevenBits = (controlFlags & CSIZE) == CS7;
  const bool eightBits = (controlFlags & CSIZE) == CS8;
  const bool parity = (controlFlags & PARENB) != 0;
  return (applied.dataBits == 7 ? sevenBits : eightBits) && parity == (applied.parity != 0);
}

// Time is counted in sleeps, not read from the clock: with boundMs 25 it sleeps at 0, 10 and 20
// and gives up at 30. A bound of 0 asks once and does not sleep.
bool WaitForOutputToLeave(const std::function<int()>& queued, unsigned boundMs) {
  constexpr unsigned kStepMs = 10;
  for (unsigned waited = 0; queued() > 0; waited += kStepMs) {
    if (waited >= boundMs) return false;
    Clock().SleepMs(kStepMs);
  }
  return true;
}

SerialDevice::~SerialDevice() { Close(); }

bool SerialDevice::Open(const std::string& path) {
  Close();
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  // flock keeps out programs that take the same lock, while TIOCEXCL makes later ordinary opens of
  // the terminal fail.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ioctl(fd, TIOCEXCL) != 0) {
    ::close(fd);
    errno = EBUSY;  // another program holds it
    return false;
  }
  fd_ = fd;
  failedAsGone_ = false;
  struct stat status {};
  pseudoTerminal_ = ::fstat(fd, &status) == 0 && S_ISCHR(status.st_mode) &&
                    major(status.st_rdev) >= kFirstPtySlaveMajor && major(status.st_rdev) <= kLastPtySlaveMajor;
  return true;
}

// The exclusive mark belongs to the terminal, not to the descriptor, so it is taken off before the
// close.
void SerialDevice::Close() {
  if (fd_ < 0) return;
  ::ioctl(fd_, TIOCNXCL);
  ::close(fd_);
  fd_ = -1;
}

bool SerialDevice::Apply(const LineSettings& settings) {
  speed_t speed;
  if (fd_ < 0 || !SpeedOf(settings.baud, speed)) return false;
  termios t{};
  if (::tcgetattr(fd_, &t) != 0) return false;
  ::cfmakeraw(&t);
  // cfmakeraw leaves the stop bits, PARODD and the CTS flow control as they were set before, so
  // they are cleared before the wanted ones go in.
  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  t.c_cflag |= CLOCAL | CREAD | (settings.dataBits == 7 ? CS7 : CS8);
  if (settings.parity == 1) t.c_cflag |= PARENB | PARODD;
  if (settings.parity == 2) t.c_cflag |= PARENB;
  if (settings.stopBits == 2) t.c_cflag |= CSTOPB;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  ::cfsetispeed(&t, speed);
  ::cfsetospeed(&t, speed);
  // tcsetattr succeeds when it could make any of the changes, so success here does not prove the
  // whole format; ReadBackMatches checks it.
  if (::tcsetattr(fd_, TCSANOW, &t) != 0) return false;
  applied_ = settings;
  return true;
}

bool SerialDevice::ReadBackMatches() const {
  termios t{};
  speed_t speed;
  if (fd_ < 0 || ::tcgetattr(fd_, &t) != 0 || !SpeedOf(applied_.baud, speed)) return false;
  // A speed that differs is passed as 0, which equals no rate in kSpeeds, so FormatHeld says no.
  return FormatHeld(applied_, t.c_cflag, ::cfgetospeed(&t) == speed ? applied_.baud : 0, pseudoTerminal_);
}

int SerialDevice::Waiting() const {
  int count = 0;
  if (fd_ < 0) return -1;
  if (::ioctl(fd_, FIONREAD, &count) != 0) {
    NoteFailure();
    return -1;
  }
  return count;
}

// Reads errno, so it has to come right after the failed call.
void SerialDevice::NoteFailure() const {
  if (errno == EIO || errno == ENXIO || errno == ENODEV) failedAsGone_ = true;
}

bool SerialDevice::Lost() const {
  if (fd_ < 0) return false;
  if (failedAsGone_) return true;
  pollfd wait{fd_, POLLIN, 0};
  return ::poll(&wait, 1, 0) == 1 && (wait.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

bool SerialDevice::DropInput() { return fd_ >= 0 && ::tcflush(fd_, TCIFLUSH) == 0; }

long SerialDevice::Read(std::uint8_t* buffer, std::size_t n) {
  if (fd_ < 0) return -1;
  const ssize_t got = ::read(fd_, buffer, n);
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
  if (got < 0) NoteFailure();
  return got;
}

long SerialDevice::Write(const std::string& bytes) {
  if (fd_ < 0) return -1;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    // A full output queue gives EAGAIN; waiting for it to empty keeps the loop from spinning, and
    // the write goes on from done.
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      ::tcdrain(fd_);
      continue;
    }
    if (n < 0) {
      NoteFailure();
      return -1;
    }
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long>(done);
}

bool SerialDevice::Drain(unsigned boundMs) {
  if (fd_ < 0) return false;
  const auto queued = [this] {
    int count = 0;
    // A failed query counts as nothing queued, which ends the wait and leaves the verdict to
    // tcdrain.
    return ::ioctl(fd_, TIOCOUTQ, &count) == 0 ? count : 0;
  };
  if (!WaitForOutputToLeave(queued, boundMs)) {
    // A stalled line: what cannot leave is dropped rather than waited for.
    ::tcflush(fd_, TCOFLUSH);
    return false;
  }
  // Only the transmitter's last characters remain, which the driver bounds itself.
  return ::tcdrain(fd_) == 0;
}

}  // namespace platform
