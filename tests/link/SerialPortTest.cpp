/*
 * Runs CSerialPort against a simulated line and checks what it hands to its sink, what it logs and
 * what it sends. The fixture names the line's device in QV_COM1, a test opens the port, and bytes
 * put into the line reach the sink at the next Poll. Time comes from a test clock, so waits and
 * log stamps can be compared exactly. The cases of a lost line put the port into different states
 * first and expect the same ending from each.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "link/CQuietLine.h"
#include "link/CSerialPort.h"
#include "link/CSerialPortSink.h"
#include "tests/link/LinkTestKit.h"

namespace {

using linktest::ScratchLog;

// Lines, blocks and progress are kept apart, each in the order it came, so a test can tell text
// from binary data.
class RecordingSink : public CSerialPortSink {
public:
  void OnLine(const std::string& line) override { lines.push_back(line); }
  void OnBinaryData(std::vector<std::uint8_t> data) override { blocks.push_back(std::move(data)); }
  void OnReceiveProgress(int remaining) override { progress.push_back(remaining); }
  bool MainWindowExists() override { return true; }
  bool PumpOneMessage() override { return false; }

  std::vector<std::string> lines;
  std::vector<std::vector<std::uint8_t>> blocks;
  std::vector<int> progress;
};

class SerialPortTest : public ::testing::Test {
protected:
  // The variable has to be set before a port is made, since the port finds its device through it.
  SerialPortTest() { ::setenv("QV_COM1", line.SlavePath().c_str(), 1); }
  ~SerialPortTest() override { ::unsetenv("QV_COM1"); }

  void Open() {
    port = std::make_unique<CSerialPort>(&sink, 1);
    ASSERT_TRUE(port->IsOpen());
  }
  // Lets the far side see what the port wrote.
  void Carry() {
    // Gives up after 200 turns of 100 microseconds, about 20 ms of real time, without failing; a
    // test that needs the bytes has to check Received itself.
    for (int i = 0; i < 200 && line.Received().empty(); ++i) {
      line.Service();
      usleep(100);
    }
  }
  void Receive(const std::string& bytes) {
    line.Inject(bytes);
    port->Poll();
  }

  // Members are destroyed in reverse order, so the port goes before the sink it points to and the
  // line it is open on.
  testing_support::TestClock clock;
  testing_support::ScriptedQuestions questions;
  ScratchLog log;
  sim::SimLine line;
  RecordingSink sink;
  std::unique_ptr<CSerialPort> port;
};

// Also before the first command: a controller may be talking as the port opens.
TEST_F(SerialPortTest, LinesAreSplitAtTheEndSignAcrossPolls) {
  for (const bool sent : {true, false}) {
    SCOPED_TRACE(sent ? "after a command" : "before the first command");
    sink.lines.clear();
    Open();
    if (sent) port->Send("MO\r", "\r", 0);
    Receive("A=1\rB=2\rC=");
    EXPECT_EQ(sink.lines, (std::vector<std::string>{"A=1\r", "B=2\r"}));
    Receive("3\r");
    EXPECT_EQ(sink.lines.back(), "C=3\r");
    EXPECT_EQ(sink.lines.size(), 3u);
    // The port is closed and the line serviced before the next round opens the same device afresh.
    port.reset();
    line.Service();
  }
}

// Unasked output is read in a few pieces a line instead of a wake a byte; a wait cut to
// whole milliseconds below the characters' time would find them still coming.
TEST_F(SerialPortTest, AFewCharactersTakeTheirTimeAtTheLinesRate) {
  // The figures match eight characters of ten bits, rounded up: 80 bits take 8.33 ms at 9600 baud,
  // so 9, and 0.69 ms at 115200, so 1.
  const struct {
    int baud;
    std::uint64_t ms;
  } cases[] = {{9600, 9}, {19200, 5}, {38400, 3}, {115200, 1}};
  for (const auto& c : cases) {
    port = std::make_unique<CSerialPort>(&sink, 1, c.baud);
    ASSERT_TRUE(port->IsOpen()) << c.baud;
    EXPECT_EQ(port->FewCharactersMs(), c.ms) << c.baud << " baud";
    port.reset();
    line.Service();
  }
}

// More came at once than one read takes: the poll hands on all of it, as it did when it asked
// the device how much waited.
TEST_F(SerialPortTest, APollTakesAllThatWaits) {
  Open();
  port->Send("MO\r", "\r", 0);
  const std::string longLine = std::string(3000, 'A') + "\r";
  Receive(longLine + "B=2\r");
  EXPECT_EQ(sink.lines, (std::vector<std::string>{longLine, "B=2\r"}));
}

TEST_F(SerialPortTest, NulBytesArriveAsUnderscore) {
  Open();
  port->Send("MO\r", "\r", 0);
  // The length is given because the literal holds a NUL, at which the string would otherwise end
  // after the A.
  Receive(std::string("A\0B\r", 4));
  ASSERT_EQ(sink.lines.size(), 1u);
  EXPECT_EQ(sink.lines[0], "A_B\r");
}

TEST_F(SerialPortTest, WithoutEndSignAPollIsOneLine) {
  Open();
  // With an empty end sign there is nothing to split at, so the CR stays inside the one line.
  port->Send("X", "", 0);
  Receive("ab\rcd");
  ASSERT_EQ(sink.lines.size(), 1u);
  EXPECT_EQ(sink.lines[0], "ab\rcd");
  EXPECT_NE(log.Read().find("Recv: 'ab\\rcd' (No Endsign...)\r\n"), std::string::npos);
}

TEST_F(SerialPortTest, BinaryBlockInTwoPartsThenText) {
  Open();
  port->Send("MR1=4\r", "\r", 20);
  // 12 of the 20 bytes leave 8 to come, which is the progress reported. The second part completes
  // the block without another report, and what follows it is text again.
  Receive(std::string(12, '\x01'));
  EXPECT_EQ(sink.progress, std::vector<int>{8});
  EXPECT_TRUE(sink.blocks.empty());
  Receive(std::string(8, '\x02') + "OK\r");
  ASSERT_EQ(sink.blocks.size(), 1u);
  EXPECT_EQ(sink.blocks[0].size(), 20u);
  EXPECT_EQ(sink.blocks[0][11], 1);
  EXPECT_EQ(sink.blocks[0][12], 2);
  EXPECT_EQ(sink.progress.size(), 1u);
  EXPECT_EQ(sink.lines, std::vector<std::string>{"OK\r"});
}

// The line asking for a block ended at a CR; a byte 0x0A read next is that line's LF where the
// lines end CR LF or where it came before the block's command could have crossed (9600 baud:
// over 6 ms), else the block's first byte.
TEST_F(SerialPortTest, AnLfAfterTheCrAskingForABlockIsTheLinesOrTheBlocks) {
  struct Case {
    const char* legend;
    const char* before;  // lines read before the one that asks for the block
    bool reopened;       // the port opened again after that line
    unsigned afterMs;    // when the 0x0A came after the block's command was written
    bool linesLf;
  };
  const Case cases[] = {
      {"lines end CR LF", "A=1\r\n", false, 8, true},
      {"another controller ends LF CR; the LF at once", "A=1\n\rB=2\n\r", false, 1, true},
      {"another controller ends LF CR; the LF late", "A=1\n\rB=2\n\r", false, 8, false},
      {"lines end CR", "A=1\rB=2\r", false, 8, false},
      {"the port opened again since", "A=1\r\n", true, 8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.legend);
    // The sink is emptied in place, so its address stays the one the ports are given.
    sink = RecordingSink();
    Open();
    port->Send("RX32=3\r", "\r", 0);
    Receive(c.before);
    Receive("OK\r");
    if (c.reopened) {
      port->Close();
      ASSERT_TRUE(port->Open(1, 9600, 0, 1, 8));
    }
    port->Send("MR1=4\r", "\r", 3);
    // "MR1=4" and its CR are six characters, 6.25 ms at 9600 baud: a byte after 1 ms cannot be an
    // answer to them, one after 8 ms can.
    clock.Advance(c.afterMs);
    Receive("\n");
    Receive("ABC");
    ASSERT_EQ(sink.blocks.size(), 1u);
    const std::string block(sink.blocks[0].begin(), sink.blocks[0].end());
    // The block is three bytes long, so an LF counted as its first byte leaves no room for the C.
    EXPECT_EQ(block, c.linesLf ? "ABC" : "\nAB");
    port.reset();
    line.Service();
  }
}

TEST_F(SerialPortTest, SecondBlockSendWhilePendingWritesNothing) {
  Open();
  port->Send("MR1=4\r", "\r", 20);
  Carry();
  line.ClearReceived();
  const auto sent = port->BytesSent();
  // The first block of 20 bytes is still awaited, so this command is dropped, and the count of
  // bytes sent stays as it was.
  port->Send("RX32\r", "\r", 5);
  EXPECT_EQ(port->BytesSent(), sent);
}

TEST_F(SerialPortTest, AnOpenWaitsForTheLineToFallQuietWithinItsBound) {
  struct Case {
    const char* name;
    std::uint64_t talkMs;  // the line talks every millisecond this long after the switch
    std::uint64_t waitMs;  // until the open returns
  };
  const std::uint64_t quiet = CQuietLine::QuietMs(9600);
  const std::uint64_t bound = CQuietLine::BoundMs(9600);
  // The wait is the talk plus one quiet span, capped at the bound; a line that never falls quiet
  // costs the bound and the port opens all the same.
  const Case cases[] = {
      {"a quiet line", 0, quiet},
      {"a line that falls quiet", 2, 2 + quiet > bound ? bound : 2 + quiet},
      {"a line that keeps talking", 1000, bound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    port.reset();
    line.Inject("before");  // read in the old settings: not kept
    std::uint64_t from = 0;
    // Time counts from one tick before the first sleep's, so that sleep is millisecond 1. With
    // talkMs 2 a line goes in at 1 and at 2; with 0 none does.
    clock.OnSleep([&](unsigned) {
      if (from == 0) from = clock.TickMs() - 1;
      if (clock.TickMs() - from <= c.talkMs) line.Inject("x\r");
    });
    port = std::make_unique<CSerialPort>(&sink, 1);
    // The hook refers to locals of this round and would go on talking in later sleeps, so it is
    // taken off first.
    clock.OnSleep(nullptr);
    ASSERT_TRUE(port->IsOpen());
    EXPECT_EQ(clock.TickMs() - from, c.waitMs);
    // What came after the switch is kept for the next poll.
    sink.lines.clear();
    port->Send("MO\r", "\r", 0);
    port->Poll();
    // One line went in each millisecond until the talk or the wait ended, whichever came first.
    EXPECT_EQ(sink.lines.size(), std::min<std::uint64_t>(c.talkMs, c.waitMs));
    for (const std::string& kept : sink.lines) EXPECT_EQ(kept, "x\r");
  }
}

TEST_F(SerialPortTest, OpenWithSettingsInEffectReturnsAtOnce) {
  Open();
  log.Clear();
  // Port, baud and parity are those in effect, and that is enough: the other stop and data bits do
  // not bring a new open, as the empty log shows.
  EXPECT_TRUE(port->Open(1, 9600, 0, 2, 7));
  EXPECT_EQ(log.Read(), "");
  EXPECT_TRUE(port->Open(1, 19200, 0, 1, 8));
  EXPECT_NE(log.Read().find("Port 1 Baud 19200 Parity None StopBits 1 Databits 8"), std::string::npos);
  EXPECT_EQ(line.QvBaud(), 19200);
}

TEST_F(SerialPortTest, OddParityIsReportedAsSetOnAPty) {
  Open();
  // A zero for port, baud or stop bits keeps what was set, so 1, 9600 and 1 are read back beside
  // the new parity and data bits.
  ASSERT_TRUE(port->Open(0, 0, 1, 0, 7));
  std::uint8_t number, parity, stopBits, dataBits;
  int baud;
  port->GetSettings(number, baud, parity, stopBits, dataBits);
  EXPECT_EQ(number, 1);
  EXPECT_EQ(baud, 9600);
  EXPECT_EQ(parity, 1);
  EXPECT_EQ(stopBits, 1);
  EXPECT_EQ(dataBits, 7);
  EXPECT_EQ(line.QvFormat(), sim::LineFormat::k7O1);
}

TEST_F(SerialPortTest, MissingDeviceFailsWithItsLogLine) {
  ::setenv("QV_COM1", "/nonexistent/tty", 1);
  port = std::make_unique<CSerialPort>(&sink, 1);
  EXPECT_FALSE(port->IsOpen());
  EXPECT_NE(log.Read().find("09:05:07.000 Open Port FAILED...\r\n"), std::string::npos);
  EXPECT_EQ(port->FewCharactersMs(), 0u) << "nothing comes on a port that is not open";
}

TEST_F(SerialPortTest, LogLinesAreWrittenByteForByte) {
  Open();
  // The opening is stamped .000 and later lines .020, because the open itself waits on the test
  // clock.
  EXPECT_EQ(log.Read(),
            "\r\n"
            "Velantro32: December 15. 2026 9:05:07\r\n"
            "09:05:07.000 Port 1 Baud 9600 Parity None StopBits 1 Databits 8\r\n");
  log.Clear();
  port->LogLine("a line without the words");
  port->LogLine("Send: 'MO\r'");
  // 0xC1 without its top bit is 0x41, an A, so a second line shows the text as seven bits. The
  // literal is split because the B would otherwise be read as part of the hex escape.
  port->LogLine("Recv: '\xC1" "B\r'");
  port->LogPortFree("Answer");
  EXPECT_EQ(log.Read(),
            "a line without the words\r\n"
            "09:05:07.020 Send: 'MO\\r'\r\n"
            "09:05:07.020 Recv: '\xC1" "B\\r'\r\n"
            "09:05:07.020 7bit: 'AB\\r'\r\n"
            "09:05:07.020 Port Free says: Answer\r\n");
}

TEST_F(SerialPortTest, BinaryBlockIsLoggedAsHexRows) {
  Open();
  port->Send("MR1=4\r", "\r", 18);
  // The log is cleared after the command, so that what is compared holds just the received block.
  log.Clear();
  std::string block;
  // 18 bytes fill one row of 16, split in the middle, and leave two for a second row.
  for (int i = 0; i < 18; ++i) block += static_cast<char>(i);
  Receive(block);
  EXPECT_EQ(log.Read(),
            "09:05:07.020 Binary - Recv:\r\n"
            "  00 01 02 03 04 05 06 07 | 08 09 0A 0B 0C 0D 0E 0F \r\n"
            "  10 11 \r\n");
}

TEST_F(SerialPortTest, SingleByteModeLogsTheByteInHex) {
  Open();
  port->Line().BeginRaw(nullptr, 1, 0);
  log.Clear();
  port->Send("\x7F", "\r", 0);
  EXPECT_EQ(log.Read(), "09:05:07.020 Binary - Send: 7F\r\n");
}

TEST_F(SerialPortTest, UnwritableLogDisablesLoggingWithItsMessage) {
  ::setenv("QV_LOG", "/nonexistent/dir/QV32.log", 1);
  port = std::make_unique<CSerialPort>(&sink, 1);
  EXPECT_TRUE(port->IsOpen());
  EXPECT_TRUE(questions.Saw("Unable to open \"/nonexistent/dir/QV32.log\"\r\nLogging disabled..."));
}

struct LostLineCase {
  const char* legend;
  std::function<void(CSerialPort&, sim::SimLine&)> before;  // what the port was doing
};
// Lets a failed case print its legend instead of the raw bytes of the struct.
void PrintTo(const LostLineCase& c, std::ostream* out) { *out << c.legend; }

class SerialPortLoss : public SerialPortTest, public ::testing::WithParamInterface<LostLineCase> {};

TEST_P(SerialPortLoss, TheLostDeviceIsClosedNamedOnceAndOpensAgainWhenBack) {
  Open();
  GetParam().before(*port, line);
  // What the port handed over before the loss is dropped here, so the checks below see just what
  // the loss itself brings.
  sink = RecordingSink();
  const std::string path = line.SlavePath();
  line.Hangup();
  // Several polls, because a loss reported by each poll would show as more than one message.
  for (int i = 0; i < 5; ++i) port->Poll();
  EXPECT_FALSE(port->IsOpen());
  EXPECT_EQ(questions.Texts(), std::vector<std::string>{"The serial line " + path + " was lost."})
      << "said once, and no read error beside it";
  EXPECT_TRUE(sink.lines.empty());
  EXPECT_TRUE(sink.progress.empty());
  EXPECT_TRUE(sink.blocks.empty());

  const auto sent = port->BytesSent();
  port->Send("MO\r", "\r", 0);
  port->Poll();
  EXPECT_EQ(port->BytesSent(), sent) << "nothing goes out on a lost line";
  EXPECT_EQ(questions.Texts().size(), 1u);

  // The line may come back under another device path, so the variable is set again before the
  // open.
  line.Replug();
  ::setenv("QV_COM1", line.SlavePath().c_str(), 1);
  ASSERT_TRUE(port->Open(1, 0, 3, 0, 0)) << "the device is back";
  port->Send("MO\r", "\r", 0);
  Carry();
  EXPECT_EQ(line.Received(), std::vector<std::string>{"MO"});
  EXPECT_EQ(line.QvBaud(), 9600) << "with the settings it had";
}

INSTANTIATE_TEST_SUITE_P(
    While, SerialPortLoss,
    ::testing::Values(LostLineCase{"idle", [](CSerialPort&, sim::SimLine&) {}},
                      LostLineCase{"a command out",
                                   [](CSerialPort& port, sim::SimLine&) { port.Send("PR\r", "\r", 0); }},
                      LostLineCase{"part of a line in",
                                   [](CSerialPort& port, sim::SimLine& line) {
                                     port.Send("PR\r", "\r", 0);
                                     line.Inject("PR=12");
                                     port.Poll();
                                   }},
                      LostLineCase{"a binary block awaited",
                                   [](CSerialPort& port, sim::SimLine& line) {
                                     port.Send("MR1=4\r", "\r", 20);
                                     line.Inject("0123");
                                     port.Poll();
                                   }}));

}  // namespace
