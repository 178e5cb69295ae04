/*
 * Tests the simulated TQx3x at two levels. The first fixture hands lines straight to the
 * controller, where each transmission's baud rate and format can be inspected along with its
 * bytes. The second sends them through SimLine and QvPort, since the binary transfers depend on
 * raw bytes crossing a line and on the switch between lines and raw bytes. Expected sums and
 * blocks come from the small helpers between the two, not from the controller.
 */
#include "tests/sim/SimTQx3x.h"

#include <gtest/gtest.h>

#include <numeric>
#include <optional>

#include "tests/sim/QvPort.h"
#include "tests/sim/SimLine.h"
#include "tests/sim/SimSaid.h"
#include "tests/support/TestClock.h"

namespace sim {
namespace {

class SimTestTQx3x : public ::testing::Test {
protected:
  testing_support::TestClock clock;
  SimTQx3x tq;
};

TEST_F(SimTestTQx3x, DriverCommandsInOrder) {
  // The order matters, as each exchange sees the state left by those before it. The refused MR1=2
  // must leave the 1 in place, which AutoStart below confirms, and VM after CB22=1 is answered as
  // a line because that value starts no download.
  Talk(tq, {
      {"", "Y\r"},
      {"GO", "OK\r"},
      {"", "Program running\r"},
      {"H", "OK\r"},
      {"", "Y\r"},
      {"MR1", "MR1=0\r"},
      {"MR1=1", "OK\r"},
      {"MR1", "MR1=1\r"},
      {"MR1=2", "E12:Value out of range\r"},
      {"MR2", "E11:Index out of range\r"},
      {"MR", "E11:Index out of range\r"},
      {"MS0", "E11:Index out of range\r"},
      {"MS1", "OK\r"},
      {"MS2", "OK\r"},
      {"VE", "TQN31 V1.00\r"},
      {"RX31", "RX31=0\r"},
      {"RX32=300", "OK\r"},
      {"RX32", "RX32=300\r"},
      {"RX33=1", "E11:Index out of range\r"},
      {"RX32=-1", "E12:Value out of range\r"},
      {"CB1", "CB1=0\r"},
      {"CB1=1", "OK\r"},
      {"CB22=1", "OK\r"},
      {"VM", "VM=3000\r"},
      {"MO", "E10:Unknown command\r"},
      {"PROGSTAT", "E10:Unknown command\r"},
  });
  EXPECT_TRUE(tq.AutoStart());
  tq.SetRunning(true);
  Talk(tq, {{"", "Program running\r"}});
}

TEST_F(SimTestTQx3x, LineFormatResetTakesDefaultsAndSevenOddAfterThePrompt) {
  tq.SetFormat(LineFormat::k8N1);
  tq.SetBaud(19200);
  tq.SetChecksumMode(true);
  // Moves VM off its default, so that the 3000 at the end proves the defaults were restored.
  Said(tq, Signed("VM=500"));
  const auto said = tq.Hear(Signed("##"));
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0].bytes, "Y\r");  // checksum mode is off already
  // The transmission keeps the settings it was sent in, while Baud and Format already report the
  // new ones.
  EXPECT_EQ(said[0].baud, 19200);
  EXPECT_EQ(said[0].format, LineFormat::k8N1);
  EXPECT_EQ(tq.Baud(), 9600);
  EXPECT_EQ(tq.Format(), LineFormat::k7O1);
  EXPECT_FALSE(tq.ChecksumMode());
  EXPECT_EQ(tq.Store().Value("VM"), "3000");
}

TEST_F(SimTestTQx3x, BaudAtAddressZeroAnswersInTheNewSettingsElsewhereInTheOld) {
  const auto zero = tq.Hear("BAUD=7");
  ASSERT_EQ(zero.size(), 1u);
  EXPECT_EQ(zero[0].baud, 19200);
  EXPECT_EQ(zero[0].format, LineFormat::k8N1);

  SimTQx3x four("TQW35B", 4);
  // The leading 4 is the controller's address; BAUD=7 follows it.
  const auto other = four.Hear("4BAUD=7");
  ASSERT_EQ(other.size(), 1u);
  EXPECT_EQ(other[0].baud, 9600);
  EXPECT_EQ(other[0].format, LineFormat::k7O1);
  EXPECT_EQ(four.Baud(), 19200);
  EXPECT_EQ(four.Format(), LineFormat::k8N1);
}

TEST_F(SimTestTQx3x, BaudCanBeAnsweredInTheOldSettingsInTheNewOnesOrNotAtAll) {
  using Form = SimFamilyController::BaudAnswer;
  struct Case {
    Form form;
    std::optional<LineFormat> answeredIn;
  };
  // Each form is tried at address 0 and at address 3, because a form set by the test must override
  // the rule that ties the answer's settings to the address.
  for (const Case c : {Case{Form::kInOldSettings, LineFormat::k7O1}, Case{Form::kInNewSettings, LineFormat::k8N1},
                       Case{Form::kNone, std::nullopt}}) {
    for (const int address : {0, 3}) {
      SCOPED_TRACE(address);
      SimTQx3x sevenBits("TQN31", address);
      sevenBits.AnswerBaud(c.form);
      const auto said = sevenBits.Hear(address == 0 ? "BAUD=6" : "3BAUD=6");
      // nullopt stands for silence: no transmission is expected, yet the format must still change.
      ASSERT_EQ(said.size(), c.answeredIn ? 1u : 0u);
      if (c.answeredIn) {
        EXPECT_EQ(said[0].format, *c.answeredIn);
      }
      EXPECT_EQ(sevenBits.Format(), LineFormat::k8N1);
    }
  }
}

TEST_F(SimTestTQx3x, ResetBootsIntoSevenOdd) {
  tq.SetFormat(LineFormat::k8N1);
  // Replaces the 150 ms set by the constructor, so the clock below must advance by the full 200.
  tq.SetBootTime(200);
  EXPECT_EQ(Said(tq, "RESET"), "OK\r");
  EXPECT_EQ(tq.Format(), LineFormat::k7O1);
  // Still booting: the clock has not moved, so even an empty line gets no answer.
  EXPECT_EQ(Said(tq, ""), "");
  clock.Advance(200);
  EXPECT_EQ(Said(tq, ""), "Y\r");
}

TEST_F(SimTestTQx3x, CompareNamesTheFirstLineThatDiffers) {
  struct CompareCase {
    const char* legend;
    std::vector<std::string> sent;
    std::string reply;
  };
  const CompareCase cases[] = {
      {"identical", {"VM=10", "GO"}, "Y\r"},
      {"second line", {"VM=10", "H"}, "COMP=1\r"},
      {"sent is shorter", {"VM=10"}, "COMP=1\r"},
      {"sent is longer", {"VM=10", "GO", "H"}, "COMP=2\r"},
      {"nothing sent", {}, "COMP=0\r"},
  };
  for (const CompareCase& c : cases) {
    SCOPED_TRACE(c.legend);
    // A new controller for each case, so no program entered earlier can affect the comparison.
    SimTQx3x controller;
    controller.SetProgram({"VM=10", "GO"});
    // PROGRAM opens the entry, each line is then answered "Y" instead of being run, and EXIT
    // closes it; COMP needs the finished entry.
    EXPECT_EQ(Said(controller, "PROGRAM"), "OK\r");
    for (const std::string& line : c.sent) EXPECT_EQ(Said(controller, line), "Y\r");
    EXPECT_EQ(Said(controller, "EXIT"), "OK\r");
    EXPECT_EQ(Said(controller, "COMP"), c.reply);
  }
}

std::vector<std::uint8_t> Image(std::size_t size) {
  std::vector<std::uint8_t> image(size);
  // A step of 7 visits all 256 byte values before repeating. Byte 0 is 13, a CR, and byte 181 is
  // 0, so any code that treats the block as text lines or as a C string shows up.
  for (std::size_t i = 0; i < size; ++i) image[i] = static_cast<std::uint8_t>(i * 7 + 13);  // CRs, NULs, high bytes
  return image;
}

// The 0u makes the total an unsigned int rather than a signed one.
std::uint32_t Sum(const std::vector<std::uint8_t>& bytes) { return std::accumulate(bytes.begin(), bytes.end(), 0u); }

// Built from a range, so NUL bytes stay in the string.
std::string Text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// QV's port at 8N1, as the binary transfers need it.
class SimTestTQx3xLine : public ::testing::Test {
protected:
  // The port opens the path that line provides, so line must be declared before it. Both ends
  // leave 7O1, which would lose the eighth bit of binary data.
  SimTestTQx3xLine() : port(line.SlavePath()) {
    port.Configure(B9600, LineFormat::k8N1);
    tq.SetFormat(LineFormat::k8N1);
    line.Attach(tq);
  }

  std::string Command(const std::string& text) {
    // Signs the text when the controller is in checksum mode, so the tests can write plain
    // commands in either mode.
    const std::string sent = tq.ChecksumMode() ? Signed(text) : text;
    port.Write(sent + "\r");
    return port.Reply(line);
  }

  std::string Ok() const { return (tq.ChecksumMode() ? Signed("OK") : "OK") + "\r"; }

  testing_support::TestClock clock;
  SimLine line;
  QvPort port;
  SimTQx3x tq;
};

TEST_F(SimTestTQx3xLine, UploadSendsTheCountedBlockAndItsSum) {
  const std::vector<std::uint8_t> image = Image(300);
  tq.SetProgramImage(image);
  ASSERT_EQ(Command("RX31=32768"), Ok());
  ASSERT_EQ(Command("RX32=2"), Ok());
  port.Write("MR1=4\r");
  // Nine bytes: 1 and 44, the size 300 with its high byte first, then "chs=45" and CR. They are
  // read by count, because a block may itself contain a CR.
  EXPECT_EQ(port.ReadBytes(line, 9), std::string("\x01\x2C", 2) + "chs=45\r");  // 300 bytes

  ASSERT_EQ(Command("RX31=32800"), Ok());
  ASSERT_EQ(Command("RX32=300"), Ok());
  port.Write("MR1=4\r");
  const std::string sum = "chs=" + std::to_string(Sum(image)) + "\r";
  EXPECT_EQ(port.ReadBytes(line, 300 + sum.size()), Text(image) + sum);
}

TEST_F(SimTestTQx3xLine, UploadLineChecksumCoversTheBlock) {
  tq.SetProgramImage({0x01, 0x02, 0x0D});
  tq.SetChecksumMode(true);
  ASSERT_EQ(Command("RX31=32800"), Ok());
  ASSERT_EQ(Command("RX32=3"), Ok());
  // MR1=4 followed by its checksum digits 41; the reply is read as raw bytes, so Command is not
  // used.
  port.Write("MR1=441\r");
  const std::string block("\x01\x02\x0D", 3);
  // 1 + 2 + 13 = 16, and the line's own digits are computed over the block and the sum together.
  const std::string expected = Signed(block + "chs=16") + "\r";
  EXPECT_EQ(port.ReadBytes(line, expected.size()), expected);
}

TEST_F(SimTestTQx3xLine, DownloadTakesSingleRawBytesThenAnswersTheirSum) {
  ASSERT_EQ(Command("RX31=32768"), Ok());
  ASSERT_EQ(Command("RX32=2"), Ok());
  port.Write("CB22=10\r");
  // Silence here shows that the command itself is not acknowledged; the answer waits for the
  // second byte.
  EXPECT_EQ(port.Quiet(line), "");
  port.Write("\x01");
  EXPECT_EQ(port.Quiet(line), "");
  port.Write("\x2C");
  EXPECT_EQ(port.Reply(line, 2), "chs=45\rY\r");
  EXPECT_EQ(tq.LastDownloadSum(), 45u);

  const std::vector<std::uint8_t> image = Image(300);
  ASSERT_EQ(Command("RX31=32800"), Ok());
  ASSERT_EQ(Command("RX32=300"), Ok());
  port.Write("CB22=10\r");
  for (const std::uint8_t byte : image) port.Write(std::string(1, static_cast<char>(byte)));
  EXPECT_EQ(port.Reply(line, 2), "chs=" + std::to_string(Sum(image)) + "\rY\r");
  EXPECT_EQ(tq.LastDownload(), image);
  // Holds only because the first download wrote the size 300 in front of the program that the
  // second one wrote.
  EXPECT_EQ(tq.ProgramImage(), image);
  EXPECT_EQ(Command("RX32"), "RX32=300\r");  // lines again after the last byte
}

TEST_F(SimTestTQx3xLine, DownloadWithoutCountAnswersAtOnce) {
  // RX32 was never set, so the count is still 0 and no raw bytes are awaited.
  port.Write("CB22=10\r");
  EXPECT_EQ(port.Reply(line, 2), "chs=0\rY\r");
  EXPECT_EQ(Command(""), "Y\r");
}

}  // namespace
}  // namespace sim
