/*
 * Checks the serial device in two ways: its free functions on plain values, and the device itself
 * on a pseudo-terminal pair. For the latter a helper opens the pair, gives the device one end by
 * name and leaves the other to the test, which plays the controller. The tests then write, drop
 * input or close the far end and compare what each side sees. The far end's descriptor belongs to
 * the test, which closes it.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "platform/SerialDevice.h"
#include "tests/support/TestClock.h"

namespace {

using platform::LineSettings;

TEST(SerialDevice, AFormatIsHeldOnlyWhenAllFourSettingsReadBack) {
  // The fields are speed, parity, stop bits and data bits; parity is 0 for none, 1 for odd and 2
  // for even.
  const LineSettings n81{9600, 0, 1, 8}, o71{9600, 1, 1, 7}, e81{9600, 2, 1, 8}, n82{9600, 0, 2, 8};
  struct Case {
    const char* legend;
    LineSettings applied;
    unsigned int flags;
    int baud;
    bool pseudoTerminal;
    bool held;
  };
  // Each failing row on a real line departs from the request in one setting, so a comparison that
  // skipped that setting would show up under its own legend.
  const Case cases[] = {
      {"8N1 as asked", n81, CS8, 9600, false, true},
      {"7O1 as asked", o71, CS7 | PARENB | PARODD, 9600, false, true},
      {"8E1 as asked", e81, CS8 | PARENB, 9600, false, true},
      {"8N2 as asked", n82, CS8 | CSTOPB, 9600, false, true},
      {"another speed", n81, CS8, 19200, false, false},
      {"one stop bit where two were asked", n82, CS8, 9600, false, false},
      {"8 data bits where 7 were asked", o71, CS8 | PARENB | PARODD, 9600, false, false},
      {"parity dropped", o71, CS7, 9600, false, false},
      {"odd where even was asked", e81, CS8 | PARENB | PARODD, 9600, false, false},
      {"parity where none was asked", n81, CS8 | PARENB, 9600, false, false},
      // A pseudo-terminal forces 8 bits without parity enable and keeps only the odd flag.
      {"pseudo-terminal in 7O1", o71, CS8 | PARODD, 9600, true, true},
      {"pseudo-terminal in 8N1", n81, CS8, 9600, true, true},
      {"pseudo-terminal odd where none was asked", n81, CS8 | PARODD, 9600, true, false},
      {"pseudo-terminal without the odd flag", o71, CS8, 9600, true, false},
      {"pseudo-terminal with one stop bit too few", n82, CS8, 9600, true, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::FormatHeld(c.applied, c.flags, c.baud, c.pseudoTerminal), c.held) << c.legend;
}

TEST(SerialDevice, TheWaitForOutputToLeaveIsBounded) {
  testing_support::TestClock clock;
  const std::uint64_t start = clock.TickMs();
  // The count stays at 5 and never reaches 0, so only the 500 ms limit can end this wait, and the
  // result is false.
  EXPECT_FALSE(platform::WaitForOutputToLeave([] { return 5; }, 500)) << "a stalled line";
  EXPECT_GE(clock.TickMs() - start, 500u);
  EXPECT_LT(clock.TickMs() - start, 600u);

  // The callback returns 3, 2, 1 and then 0, so the wait should succeed on its fourth look.
  int left = 3;
  EXPECT_TRUE(platform::WaitForOutputToLeave([&] { return left--; }, 500));
  // The time still runs from the first wait, which took at least 500 ms, so this leaves the second
  // one less than 200 ms.
  EXPECT_LT(clock.TickMs() - start, 700u) << "ends as soon as the output has left";
}

// The device opens the near end; master is the far end.
void OpenOnPseudoTerminal(platform::SerialDevice& device, int& master) {
  int slave = -1;
  char name[256] = {};
  // A failed ASSERT leaves only this helper, so callers wrap the call in ASSERT_NO_FATAL_FAILURE
  // to stop as well.
  ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
  ::close(slave);
  ASSERT_TRUE(device.Open(name));
  ASSERT_TRUE(device.Apply(LineSettings{}));
}

// Output may arrive in pieces, so reads are joined until count bytes are there. A second of
// silence, an error or a hangup ends the loop early with a shorter text, which the caller's
// comparison then reports.
std::string ReadFarEnd(int master, std::size_t count) {
  std::string got;
  char buffer[64];
  pollfd wait{master, POLLIN, 0};
  while (got.size() < count && ::poll(&wait, 1, 1000) == 1) {
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

// A pseudo-terminal drops from its far end's queue whatever an output flush
// catches there, which is often, but not always, what was just written.
TEST(SerialDevice, DroppingInputKeepsWhatWentOutAndDropsWhatCameIn) {
  platform::SerialDevice device;
  int master = -1;
  ASSERT_NO_FATAL_FAILURE(OpenOnPseudoTerminal(device, master));
  for (int round = 0; round < 50; ++round) {
    ASSERT_EQ(::write(master, "Y\r", 2), 2);
    // Waits for both bytes to arrive, for at least 0.1 s if they don't; a drop made too early
    // would miss them, and they would then be counted as waiting.
    for (int i = 0; i < 1000 && device.Waiting() < 2; ++i) ::usleep(100);
    ASSERT_EQ(device.Write("BAUD=6\r"), 7);
    // The drop comes after the write on purpose: the input must go while the seven bytes just sent
    // still reach the far end.
    ASSERT_TRUE(device.DropInput());
    EXPECT_EQ(device.Waiting(), 0) << "round " << round;
    ASSERT_EQ(ReadFarEnd(master, 7), "BAUD=6\r") << "round " << round;
  }
  ::close(master);
}

struct LossCase {
  const char* legend;
  bool farEndCloses;
  bool lost;
};

class SerialDeviceLoss : public ::testing::TestWithParam<LossCase> {};

TEST_P(SerialDeviceLoss, AClosedFarEndIsLostAndNothingReadsFromIt) {
  const LossCase& c = GetParam();
  platform::SerialDevice device;
  int master = -1;
  ASSERT_NO_FATAL_FAILURE(OpenOnPseudoTerminal(device, master));
  if (c.farEndCloses) {
    ::close(master);
    // Marks the descriptor as closed, so the end of the test does not close it twice.
    master = -1;
  }
  std::uint8_t byte = 0;
  if (c.lost) {
    // Tried only with the far end closed, where no byte may come; with the far end open nothing
    // has been sent to read.
    EXPECT_LE(device.Read(&byte, 1), 0) << c.legend;
  }
  EXPECT_EQ(device.Lost(), c.lost) << c.legend;
  // A negative count means the line is lost, as distinct from 0, which means that nothing is
  // waiting.
  EXPECT_EQ(device.Waiting() < 0, c.lost) << c.legend;
  EXPECT_EQ(device.Lost(), c.lost) << c.legend << ", asked again";
  device.Close();
  EXPECT_FALSE(device.Lost()) << "a closed device has nothing to lose";
  if (master >= 0) ::close(master);
}

INSTANTIATE_TEST_SUITE_P(FarEnd, SerialDeviceLoss,
                         ::testing::Values(LossCase{"the far end stays", false, false},
                                           LossCase{"the far end closes", true, true}),
                         [](const auto& info) { return info.param.farEndCloses ? "Closes" : "Stays"; });

}  // namespace
