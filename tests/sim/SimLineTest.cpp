#include "tests/sim/SimLine.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "tests/support/TestClock.h"

namespace sim {
namespace {

using namespace std::chrono_literals;

// QV's end of the line, opened and set the way the serial device does it.
class QvPort {
public:
  explicit QvPort(const std::string& path) { Open(path); }
  ~QvPort() { Close(); }

  void Open(const std::string& path) { fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK); }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  bool IsOpen() const { return fd_ >= 0; }
  int Waiting() const {
    int count = -1;
    ::ioctl(fd_, FIONREAD, &count);
    return count;
  }

  void Configure(speed_t speed, LineFormat format) {
    termios t{};
    ::tcgetattr(fd_, &t);
    ::cfmakeraw(&t);
    t.c_cflag &= ~(CSIZE | PARENB | PARODD);
    t.c_cflag |= format == LineFormat::k7O1 ? (CS7 | PARENB | PARODD) : CS8;
    ::cfsetispeed(&t, speed);
    ::cfsetospeed(&t, speed);
    ::tcsetattr(fd_, TCSANOW, &t);
  }

  void Write(const std::string& bytes) {
    ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  std::string ReadNow() {
    char buffer[256];
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
  }

  // Services the line until `lines` CRs are in, or the real-time budget is spent.
  std::string Read(SimLine& line, std::chrono::milliseconds budget, std::size_t lines = 1) {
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

  std::string Reply(SimLine& line, std::size_t lines = 1) { return Read(line, 1000ms, lines); }
  std::string Quiet(SimLine& line) { return Read(line, 40ms); }

private:
  int fd_ = -1;
};

class SimTestLine : public ::testing::Test {
protected:
  SimTestLine() : port(line.SlavePath()) {
    port.Configure(B9600, LineFormat::k8N1);
    single.Reply("PROGSTAT", {"PROGSTAT=0"});
  }

  testing_support::TestClock clock;
  SimLine line;
  QvPort port;
  SimController single;
};

TEST_F(SimTestLine, RoundTripThroughThePty) {
  ASSERT_TRUE(port.IsOpen());
  line.Attach(single);
  port.Write("PROGSTAT\r");
  EXPECT_EQ(port.Reply(line), "PROGSTAT=0\r");
  EXPECT_EQ(line.Received(), std::vector<std::string>{"PROGSTAT"});
  EXPECT_EQ(single.Count("PROGSTAT"), 1);
}

TEST_F(SimTestLine, RepliesAreWaitingForQvWhenServiceReturns) {
  line.Attach(single);
  for (int i = 0; i < 50; ++i) {
    SCOPED_TRACE(i);
    port.Write("PROGSTAT\r");
    line.Service();
    EXPECT_EQ(port.Waiting(), 11);
    EXPECT_EQ(port.ReadNow(), "PROGSTAT=0\r");
  }
}

TEST_F(SimTestLine, PartialLinesWaitForTheirCr) {
  line.Attach(single);
  port.Write("PROG");
  EXPECT_EQ(port.Quiet(line), "");
  port.Write("STAT\rPROGSTAT\r");
  EXPECT_EQ(port.Reply(line, 2), "PROGSTAT=0\rPROGSTAT=0\r");
  EXPECT_EQ(line.Received(), (std::vector<std::string>{"PROGSTAT", "PROGSTAT"}));
}

TEST_F(SimTestLine, SeesTheFormatAndBaudQvSets) {
  EXPECT_EQ(line.QvFormat(), LineFormat::k8N1);
  EXPECT_EQ(line.QvBaud(), 9600);
  port.Configure(B19200, LineFormat::k7O1);
  EXPECT_EQ(line.QvFormat(), LineFormat::k7O1);
  EXPECT_EQ(line.QvBaud(), 19200);
}

TEST_F(SimTestLine, SharedLineRoutesByAddress) {
  SimController one(1), two(2);
  one.Reply("PROGSTAT", {"ONE"});
  two.Reply("PROGSTAT", {"TWO"});
  line.Attach(single);
  line.Attach(one);
  line.Attach(two);
  port.Write("2PROGSTAT\r");
  EXPECT_EQ(port.Reply(line), "TWO\r");
  port.Write("PROGSTAT\r");
  EXPECT_EQ(port.Reply(line), "PROGSTAT=0\r");
  EXPECT_EQ(one.Count("PROGSTAT"), 0);
  EXPECT_EQ(two.Count("PROGSTAT"), 1);
  EXPECT_EQ(single.Count("PROGSTAT"), 1);
}

TEST_F(SimTestLine, LateReplyIsWrittenWhenTheTestClockGetsThere) {
  single.SetLate(300);
  line.Attach(single);
  port.Write("PROGSTAT\r");
  EXPECT_EQ(port.Quiet(line), "");
  clock.Advance(299);
  EXPECT_EQ(port.Quiet(line), "");
  clock.Advance(1);
  EXPECT_EQ(port.Reply(line), "PROGSTAT=0\r");
}

TEST_F(SimTestLine, SlaveSurvivesCloseAndReopen) {
  line.Attach(single);
  port.Configure(B19200, LineFormat::k7O1);
  single.SetFormat(LineFormat::k7O1);
  single.SetBaud(19200);
  port.Close();
  port.Open(line.SlavePath());
  ASSERT_TRUE(port.IsOpen());
  EXPECT_EQ(line.QvFormat(), LineFormat::k7O1);
  EXPECT_EQ(line.QvBaud(), 19200);
  port.Write("PROGSTAT\r");
  EXPECT_EQ(port.Reply(line), "PROGSTAT=0\r");
}

TEST_F(SimTestLine, FormatMismatchGarblesTheWayAWireDoes) {
  single.SetFormat(LineFormat::k7O1);
  single.Reply("", {"MO=2"});
  line.Attach(single);
  port.Write("PROGSTAT\r");  // 'P' carries no parity bit: the controller ignores it
  EXPECT_EQ(port.Quiet(line), "");
  port.Write("\r");
  EXPECT_EQ(port.Reply(line), "\xCDO=2\r");  // the eighth bit tells QV to toggle
  EXPECT_EQ(single.Commands(), std::vector<std::string>{""});
}

TEST_F(SimTestLine, SevenBitQvLosesTheEighthBit) {
  single.Reply("X", {"\xE6"});
  line.Attach(single);
  port.Configure(B9600, LineFormat::k7O1);
  port.Write("X\r");
  EXPECT_EQ(port.Reply(line), "\x66\r");
}

TEST_F(SimTestLine, BaudMismatchCarriesNothing) {
  single.SetBaud(19200);
  line.Attach(single);
  port.Write("PROGSTAT\r");
  EXPECT_EQ(port.Quiet(line), "");
  EXPECT_EQ(single.Count("PROGSTAT"), 0);
}

// Told to change baud, the controller answers at the old rate and then listens at the new.
class BaudChanger : public SimController {
protected:
  std::vector<std::string> Answer(const std::string& command) override {
    if (command != "BAUD=19200") return SimController::Answer(command);
    SetBaud(19200);
    return {"OK"};
  }
};

TEST_F(SimTestLine, ControllerChangesBaudWhenTold) {
  BaudChanger changer;
  changer.Reply("PROGSTAT", {"PROGSTAT=0"});
  line.Attach(changer);
  port.Write("BAUD=19200\r");
  EXPECT_EQ(port.Reply(line), "OK\r");
  port.Write("PROGSTAT\r");
  EXPECT_EQ(port.Quiet(line), "");
  port.Configure(B19200, LineFormat::k8N1);
  port.Write("PROGSTAT\r");
  EXPECT_EQ(port.Reply(line), "PROGSTAT=0\r");
}

TEST_F(SimTestLine, InjectWritesRawBytesAtOnce) {
  const std::string raw("\0AB\xA1\r", 5);
  line.Inject(raw);
  EXPECT_EQ(port.Reply(line), raw);
}

}  // namespace
}  // namespace sim
