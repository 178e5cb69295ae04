/*
 * Drives the controller bus over a simulated serial line and checks who may send when, where
 * answers go and what happens to commands that fail. FakeControllers queue commands on the bus,
 * simulated controllers on the line answer them, and RecordingRequesters note the outcome as text,
 * while the harness moves time on with RunFor and RunUntil. Later tests cover the parsing of typed
 * commands and the choice of port at start-up, where the test makes the bus itself once its
 * conditions are set.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "link/CSerialPort.h"
#include "parameters/CParameters.h"
#include "tests/link/LinkTestKit.h"

namespace {

using linktest::FakeController;
using linktest::LinkHarness;
using linktest::RecordingRequester;

class BusTest : public ::testing::Test {
protected:
  BusTest() { h.MakeBus(); }

  // Simulators are held by pointer so that the returned reference stays valid when later calls
  // grow the vector.
  sim::SimController& SimAt(int address, sim::LineFormat format = sim::LineFormat::k8N1) {
    sims.push_back(std::make_unique<sim::SimController>(address, format));
    h.line.Attach(*sims.back());
    return *sims.back();
  }
  bool Heard(RecordingRequester& r, std::size_t count = 1) {
    return h.RunUntil([&] { return r.events.size() >= count; });
  }

  // Declared before the harness: the bus tells them of dropped commands when it goes.
  RecordingRequester op, op1, op2;
  std::vector<std::unique_ptr<sim::SimController>> sims;
  LinkHarness h;
};

TEST_F(BusTest, ControllersTakeTurnsAfterTheLastSender) {
  for (int a = 1; a <= 3; ++a) {
    auto& s = SimAt(a);
    for (const char* c : {"X", "P", "Q", "R"}) s.Reply(c, {std::string(c) + "=1"});
  }
  FakeController& c = h.AddFake(3);
  FakeController& b = h.AddFake(2);
  FakeController& a = h.AddFake(1);  // list order: a, b, c
  // The idle bus sends X at once. The turn then passes down the list from b to c, round to a and
  // back to b, so Q goes last although it was queued before R.
  ASSERT_TRUE(b.QueueCommand("X", &op, "", ""));
  ASSERT_TRUE(a.QueueCommand("P", &op, "", ""));
  ASSERT_TRUE(b.QueueCommand("Q", &op, "", ""));
  ASSERT_TRUE(c.QueueCommand("R", &op, "", ""));
  ASSERT_TRUE(Heard(op, 4));
  EXPECT_EQ(h.line.Received(), (std::vector<std::string>{"2X", "3R", "1P", "2Q"}));
  // The recorder writes the whole line, then after the bar the part behind the equals sign.
  EXPECT_EQ(op.events, (std::vector<std::string>{"answer:X=1\r|1\r", "answer:R=1\r|1\r", "answer:P=1\r|1\r",
                                                 "answer:Q=1\r|1\r"}));
  EXPECT_FALSE(h.bus->IsBusy());
}

TEST_F(BusTest, LinesGoToTheSenderOrElseTheIdleOperation) {
  h.line.Inject("early\r");
  h.RunFor(2);
  EXPECT_EQ(h.idle.events, std::vector<std::string>{"answer:early\r|early\r"}) << "no controller has sent yet";

  SimAt(0).Reply("MO", {"MO=2"});
  FakeController& fake = h.AddFake(0);
  fake.QueueCommand("MO", &op, "", "");
  ASSERT_TRUE(Heard(op));
  EXPECT_EQ(op.events[0], "answer:MO=2\r|2\r");

  // The answer has ended the exchange, so a further line goes to the idle operation rather than to
  // op.
  h.line.Inject("unasked=5\r");
  h.RunFor(2);
  EXPECT_EQ(h.idle.events.back(), "answer:unasked=5\r|5\r");
  EXPECT_EQ(op.events.size(), 1u);
}

// In MO=2 odd parity sets the eighth bit on M alone (0x4D, four ones); the other characters and
// the carriage return have odd counts already. One such byte is enough to switch formats.
TEST_F(BusTest, TheEighthBitTogglesTheLineFormat) {
  // What QV in 8N1 hears of a 7O1 controller: the parity bit as the eighth.
  h.line.Inject(sim::CarryToQv("MO=2\r", sim::LineFormat::k7O1, sim::LineFormat::k8N1));
  h.RunFor(2);
  EXPECT_EQ(h.idle.events, std::vector<std::string>{"answer:MO=2\r|2\r"}) << "handed on with the bit cleared";
  EXPECT_EQ(h.line.QvFormat(), sim::LineFormat::k7O1);
  std::uint8_t port, parity, stopBits, dataBits;
  int baud;
  ASSERT_TRUE(h.bus->GetPortSettings(port, baud, parity, stopBits, dataBits));
  EXPECT_EQ(parity, 1);
  EXPECT_EQ(dataBits, 7);

  SimAt(0, sim::LineFormat::k7O1).Reply("PR", {"PR=4"});
  FakeController& fake = h.AddFake(0);
  fake.QueueCommand("PR", &op, "", "");
  ASSERT_TRUE(Heard(op));
  EXPECT_EQ(op.events[0], "answer:PR=4\r|4\r");
  EXPECT_EQ(h.line.QvFormat(), sim::LineFormat::k7O1) << "a 7O1 answer in 7O1 changes nothing";

  // 0xC1 has its eighth bit set, so from 7O1 the line switches back to 8N1.
  h.line.Inject("\xC1\r");
  h.RunFor(2);
  EXPECT_EQ(h.line.QvFormat(), sim::LineFormat::k8N1);
  ASSERT_TRUE(h.bus->GetPortSettings(port, baud, parity, stopBits, dataBits));
  EXPECT_EQ(parity, 0);
  EXPECT_EQ(dataBits, 8);
}

TEST_F(BusTest, ALateCommandEndsAtItsDeadlineAndTheNextWaitsForAQuietLine) {
  SimAt(1).SetSilent(true);
  SimAt(2).Reply("PR", {"PR=7"});
  FakeController& quiet = h.AddFake(1);
  FakeController& other = h.AddFake(2);
  CommandExpectations shortWait;
  shortWait.deadlineMs = 50;
  // The idle bus takes MO as soon as it is queued, so its deadline has to be in place first.
  quiet.expectations["MO"] = shortWait;
  quiet.QueueCommand("MO", &op1, "", "");
  other.QueueCommand("PR", &op2, "", "");
  ASSERT_TRUE(Heard(op1));
  EXPECT_EQ(op1.events[0], "timeout:1MO");
  const std::uint64_t timedOut = h.clock.TickMs();
  // Calling back() needs a received line; 1MO is already there even though its controller stays
  // silent.
  ASSERT_TRUE(h.RunUntil([&] { return h.line.Received().back() == "2PR"; }));
  EXPECT_GE(h.clock.TickMs() - timedOut, 19u) << "twenty quiet milliseconds at 9600 baud";
  EXPECT_NE(h.log.Read().find("Port Free says: Timeout\r\n"), std::string::npos);
  ASSERT_TRUE(Heard(op2));
  EXPECT_EQ(op2.events[0], "answer:PR=7\r|7\r");
}

TEST_F(BusTest, AnErrorReplyIsFollowedByTheEndAtTheReArmedDeadline) {
  SimAt(0).ErrorAlways(17, "out of range");
  FakeController& fake = h.AddFake(0);
  fake.QueueCommand("MO", &op, "", "5");
  ASSERT_TRUE(Heard(op, 2));
  EXPECT_EQ(op.events[0], "error:17:E17:out of range\r:MO=5");
  // The error alone does not finish the command: its timeout still follows.
  EXPECT_EQ(op.events[1], "timeout:MO=5");
}

TEST_F(BusTest, DroppedCommandsNeverReachAnOwnerThatWentAwayOnTheFirst) {
  SimAt(1).SetSilent(true);
  FakeController& first = h.AddFake(1);
  FakeController& second = h.AddFake(2);
  CommandExpectations longWait;
  longWait.deadlineMs = 5000;
  first.expectations["A"] = longWait;
  std::vector<std::string> journal;
  // The owner deletes itself on its first timeout; the journal lives outside it so that the
  // deletion can be recorded.
  auto* owner = new linktest::OwnedRequester(h.bus.get(), journal);
  owner->deleteOnTimeout = true;
  ASSERT_TRUE(first.QueueCommand("A", owner, "", ""));  // outstanding
  ASSERT_TRUE(first.QueueCommand("B", owner, "", ""));
  ASSERT_TRUE(second.QueueCommand("C", owner, "", ""));
  ASSERT_TRUE(second.QueueCommand("C2", owner, "", ""));
  ASSERT_TRUE(second.QueueCommand("D", &op, "", ""));
  h.RunFor(5);
  ASSERT_EQ(h.line.Received(), std::vector<std::string>{"1A"});
  // Dropping C ends the owner's life, so C2, B and the outstanding A, which still name it, must go
  // without a call. D belongs to op, which is still told.
  h.bus->DeleteControllers();  // the second, at the head, goes first
  EXPECT_EQ(journal, (std::vector<std::string>{"timeout:C", "deleted"}));
  EXPECT_EQ(op.events, std::vector<std::string>{"timeout:D"});
}

TEST_F(BusTest, SendingWhileBusyIsRefusedWithItsMessage) {
  SimAt(0).SetSilent(true);
  FakeController& fake = h.AddFake(0);
  fake.QueueCommand("MO", &op, "", "");
  ASSERT_TRUE(h.bus->IsBusy());
  // Counted after MO went out, so a change would come from the refused send.
  const auto sent = h.bus->Port()->BytesSent();
  h.bus->SendRaw("PR\r", "\r", 0);
  EXPECT_EQ(h.bus->Port()->BytesSent(), sent);
  EXPECT_TRUE(h.questions.Saw("Controller already in use..."));
  h.bus->SendByte('x', "");
  EXPECT_TRUE(h.questions.Saw("Controller is NOT in binary mode..."));
}

TEST_F(BusTest, AddressesWithoutAControllerAnswerForThemselves) {
  EXPECT_FALSE(h.bus->Halt(7, &op));
  EXPECT_FALSE(h.bus->Go(7, &op));
  EXPECT_FALSE(h.bus->Lock(7, &op));
  EXPECT_FALSE(h.bus->SetChecksumMode(7, true, &op));
  EXPECT_EQ(h.bus->GetHaltName(7), "");
  EXPECT_EQ(h.bus->EndProgramSign(7), "");
  EXPECT_EQ(h.bus->GetModel(7), "");
  EXPECT_EQ(h.bus->GetTransferOptions(7), (std::array<std::uint8_t, 3>{0, 0, 0}));
  // Unlike halting, these two are reported as supported when no controller is there to ask.
  EXPECT_TRUE(h.bus->SupportsParameterSetup(7));
  EXPECT_TRUE(h.bus->SupportsTuning(7));
  EXPECT_FALSE(h.bus->SupportsHalt(7));
  EXPECT_EQ(h.bus->GetPositionMode(7), 0);
  EXPECT_EQ(h.bus->CopyCommandList(7), nullptr);
  EXPECT_FALSE(h.bus->HasController());
  EXPECT_TRUE(h.bus->GetControllerList().empty());
  EXPECT_FALSE(h.bus->ChangeAddress(4, 4));
  EXPECT_TRUE(op.events.empty());
}

TEST_F(BusTest, PerAddressOperationsReachTheController) {
  FakeController& fake = h.AddFake(4, true);
  EXPECT_TRUE(h.bus->SetChecksumMode(4, false, &op));
  EXPECT_FALSE(h.bus->GetChecksumMode(4));
  EXPECT_EQ(h.bus->GetHaltName(4), "Halt");
  EXPECT_EQ(h.bus->GetModel(4), "FAKE1");
  EXPECT_EQ(h.bus->GetFamily(4), "Fake");
  // An address without a controller would give true, so this answer comes from the fake.
  EXPECT_FALSE(h.bus->SupportsParameterSetup(4));
  EXPECT_TRUE(h.bus->HasController(4));
  ASSERT_EQ(h.bus->GetControllerList().size(), 1u);
  EXPECT_EQ(h.bus->GetControllerList()[0].address, 4);

  h.AddFake(9);
  EXPECT_FALSE(h.bus->ChangeAddress(4, 9));
  EXPECT_TRUE(h.questions.Saw("Destination address is in use!"));
  EXPECT_TRUE(h.bus->ChangeAddress(4, 5));
  EXPECT_EQ(fake.GetAddress(), 5);
}

TEST_F(BusTest, TypedCommandsGoToTheirAddress) {
  SimAt(12).Reply("MO", {"MO=1"});
  h.AddFake(12);
  // The typed 12 wins over the address argument 0, and the command goes out in capitals.
  EXPECT_TRUE(h.bus->SendCommand(0, "12 mo", &op));
  ASSERT_TRUE(Heard(op));
  EXPECT_EQ(h.line.Received().back(), "12MO");
}

// Typed text is split in place: the text shrinks to the command. A number in front is the address,
// kept in eight bits, so 300 becomes 300 - 256 = 44. A command starting with IF stays whole, case
// included, as its spaces and equals signs belong to it.
TEST(ParseCommandText, SplitsAddressCommandIndexAndValue) {
  struct Case {
    const char* text;
    int address;
    const char *command, *index, *value;
  };
  const Case cases[] = {
      {"5 mo=2", 5, "MO", "", "2"},
      {"cb22=10", 0, "CB", "22", "10"},
      {"12if in1=1", 12, "if in1=1", "", ""},
      {"  progstat  ", 0, "PROGSTAT", "", ""},
      {"xa3", 0, "XA", "3", ""},
      {"vpar28=", 0, "VPAR", "28", ""},
      {"300mo", 44, "MO", "", ""},
      {"=5", 0, "", "", "5"},
      {"IF x", 0, "IF x", "", ""},
      {"out 2=1", 0, "OUT", "2", "1"},
      {"\xE6" "x", 0, "\x11X", "", ""},
  };
  for (const Case& c : cases) {
    std::uint8_t address = 0;
    // The stale values show that a part not typed is cleared rather than left alone.
    std::string text = c.text, index = "stale", value = "stale";
    CControllerBus::ParseCommandText(address, text, index, value);
    EXPECT_EQ(address, c.address) << c.text;
    EXPECT_EQ(text, c.command) << c.text;
    EXPECT_EQ(index, c.index) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
  // Blank text leaves the caller's address as it was.
  std::uint8_t address = 3;
  std::string empty = "   ", index, value;
  CControllerBus::ParseCommandText(address, empty, index, value);
  EXPECT_EQ(empty, "");
  EXPECT_EQ(address, 3);
}

class BusStartTest : public ::testing::Test {
protected:
  // An environment variable names the device of a port, so a path that does not exist makes that
  // port fail to open.
  void Missing(int number) { ::setenv(("QV_COM" + std::to_string(number)).c_str(), "/nonexistent/tty", 1); }
  std::vector<int> PortsTried() const {
    std::vector<int> ports;
    const std::string log = h.log.Read();
    for (std::size_t at = log.find("Port "); at != std::string::npos; at = log.find("Port ", at + 1)) {
      // Port Free also starts with the word searched for but carries no number.
      if (log.compare(at, 9, "Port Free") == 0) continue;
      ports.push_back(std::atoi(log.c_str() + at + 5));
    }
    return ports;
  }

  LinkHarness h{1};
};

TEST_F(BusStartTest, PortsAreTriedFromTheConfiguredOneRoundToTheFirstThatOpens) {
  for (int n = 3; n <= 8; ++n) Missing(n);
  // From 3 the search fails up to 8, wraps to 1 and stops there.
  h.bus = std::make_unique<CControllerBus>(&h.idle, &h.frame, nullptr, 3);
  EXPECT_EQ(h.bus->GetPortNumber(), 1);
  EXPECT_EQ(PortsTried(), std::vector<int>{1}) << "each new port restarts the log";
  EXPECT_TRUE(h.bus->IsScanning());
}

TEST_F(BusStartTest, NoPortAtAllIsReported) {
  for (int n = 1; n <= 8; ++n) Missing(n);
  h.bus = std::make_unique<CControllerBus>(&h.idle, &h.frame, nullptr, 1);
  EXPECT_TRUE(h.questions.Saw("No COM-ports available!!!"));
  EXPECT_TRUE(h.questions.Saw("COM1 is /nonexistent/tty: No such file or directory"))
      << "names the start port's device and why it would not open";
  EXPECT_NE(h.log.Read().find("Port 8 Baud 9600"), std::string::npos);
  EXPECT_FALSE(h.bus->IsScanning()) << "not left scanning, so a later re-scan can start";
  // With the ports still missing, a re-scan must come to an end and leave nothing pending.
  h.bus->RequestRescan(false, true);
  EXPECT_FALSE(h.bus->IsScanning());
  EXPECT_FALSE(h.bus->IsRescanPending());
}

TEST_F(BusStartTest, CtrlHeldSkipsTheScan) {
  // Set before the bus is made, because the scan is decided during construction.
  h.frame.ctrlHeld = true;
  h.bus = std::make_unique<CControllerBus>(&h.idle, &h.frame, nullptr, 1);
  EXPECT_TRUE(h.questions.Saw("Ctrl was held down during startup - Port scan skipped..."));
  EXPECT_FALSE(h.bus->IsScanning());
  EXPECT_EQ(h.bus->GetPortNumber(), 1);
}

}  // namespace
