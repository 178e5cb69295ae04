/*
 * Drives a controller bus over a simulated serial line to check how an identification text is read
 * and what becomes of commands sent to an address that has no driver yet. Kdv attaches a scripted
 * controller, a test sends commands, and the harness runs until a requester has heard something.
 * The tests then compare the lines that arrived at the simulated end with the events the
 * requesters recorded. Commands wait behind the probes: they go out once a controller is
 * identified, and otherwise end in time-outs.
 */
#include <gtest/gtest.h>

#include "link/CDummyController.h"
#include "link/CKdv2xController.h"
#include "link/CPortScan.h"
#include "link/LineText.h"
#include "platform/Files.h"
#include "tests/link/LinkTestKit.h"

namespace {

using linktest::LinkHarness;
using linktest::RecordingRequester;

// The line as checksum mode sends it: the text followed directly by its own digits, with no
// separator.
std::string WithSum(const std::string& text) { return text + linetext::ChecksumDigits(text); }

TEST(ParseIdentification, ReadsModelAddressAndChecksumMode) {
  // checksumIn is the mode the parser starts from and checksum the one it must leave behind, both
  // in the same field of Identification. A raw of -1 leaves that row's raw address unchecked.
  struct Case {
    const char* legend;
    std::string line;
    bool checksumIn;
    bool sure;
    const char* model;
    int address, raw;
    bool checksum, doubtful;
  };
  // KDV20P ADDR=140 can be read as address 140 or as address 1 followed by the checksum digits 40.
  // The parser then returns false, proposes 1 with checksum on and keeps 140 as the raw address,
  // so that the caller can ask which it is.
  const Case cases[] = {
      {"single controller", "KDV20P ADDR=0\r", false, true, "KDV20P", 0, 0, false, false},
      {"three digits", "KDV21 ADDR=140\r", false, true, "KDV21", 140, 140, false, false},
      {"short address or long one", "KDV20P ADDR=140\r", false, false, "KDV20P", 1, 140, true, false},
      {"checksum with a letter", WithSum("KDV20 ADDR=2") + "\r", false, true, "KDV20", 2, 2, true, false},
      {"checksum expected and there", WithSum("TQN31 ADDR=9") + "\r", true, true, "TQN31", 9, -1, true, false},
      {"checksum expected, missing", "TQN31 ADDR=9\r", true, true, "TQN31", 9, 9, false, false},
      {"checksum mode text", "TQW35A ADDR=3:CHS=1\r", false, true, "TQW35A", 3, 3, false, false},
      {"trailing junk", "KDV22 ADDR=5xy\r", false, true, "KDV22", 5, 5, false, true},
      {"leading zero", "KDV22 ADDR=05\r", false, true, "KDV22", 5, 5, false, true},
      {"lower case", "kdv20p addr=4\r", false, true, "KDV20P", 4, 4, false, false},
      {"no ADDR at all", "HELLO\r", false, true, "", 0, 0, false, true},
      {"empty", "", false, true, "", 0, 0, false, true},
      {"one character", "A", false, true, "", 0, 0, false, true},
      {"ADDR first", "ADDR=3\r", false, true, "", 3, 3, false, false},
  };
  for (const Case& c : cases) {
    Identification id;
    id.checksum = c.checksumIn;
    EXPECT_EQ(CPortScan::ParseIdentification(c.line, id), c.sure) << c.legend;
    EXPECT_EQ(id.model, c.model) << c.legend;
    EXPECT_EQ(id.address, c.address) << c.legend;
    if (c.raw >= 0) {
      EXPECT_EQ(id.rawAddress, c.raw) << c.legend;
    }
    EXPECT_EQ(id.checksum, c.checksum) << c.legend;
    EXPECT_EQ(id.doubtful, c.doubtful) << c.legend;
  }
}

class PlaceholderTest : public ::testing::Test {
protected:
  PlaceholderTest() {
    platform::SetProgramFolder(QV_BUILD_PROGRAM_DIR);
    h.MakeBus();
  }
  ~PlaceholderTest() override { platform::SetProgramFolder(""); }

  // Replies are keyed without the address, so the empty text stands for the bare probe. A test may
  // replace a reply later through the reference, which stays good while sims grows because the
  // vector holds pointers.
  sim::SimController& Kdv(int address, const std::string& model = "KDV20P") {
    sims.push_back(std::make_unique<sim::SimController>(address));
    auto& s = *sims.back();
    s.Reply("", {"Y"});
    s.Reply("!", {model + " ADDR=" + std::to_string(address)});
    s.Reply("MO", {"MO=2"});
    h.line.Attach(s);
    return s;
  }

  RecordingRequester op, op2, listener;
  std::vector<std::unique_ptr<sim::SimController>> sims;
  // Declared last so that it is destroyed first, while the requesters and simulated controllers
  // its bus and line were given still exist.
  LinkHarness h;
};

// DETECT puts no line on the wire, so four lines go out: two probes and the two MO. op2 was queued
// last, so its answer means the earlier commands have ended too.
TEST_F(PlaceholderTest, ACommandToANewAddressFindsItsController) {
  Kdv(7);
  const std::uint64_t start = h.clock.TickMs();
  ASSERT_TRUE(h.bus->SendCommand(7, "DETECT", &listener));
  ASSERT_TRUE(h.bus->SendCommand(7, "MO", &op));
  ASSERT_TRUE(h.bus->SendCommand(7, "MO", &op2));
  ASSERT_TRUE(h.RunUntil([&] { return !op2.events.empty(); }));
  EXPECT_LT(h.clock.TickMs() - start, 100u) << "a probe goes out as soon as the one before is answered";
  EXPECT_EQ(h.line.Received(), (std::vector<std::string>{"7", "7!", "7MO", "7MO"}));
  EXPECT_EQ(op.events, std::vector<std::string>{"answer:MO=2\r|2\r"});
  EXPECT_EQ(listener.events, std::vector<std::string>{"answer:DETECTED|"});
  EXPECT_EQ(h.bus->GetModel(7), "KDV20P");
  EXPECT_EQ(h.bus->GetControllerList().size(), 1u);
}

// The second probe repeats the first with checksum digits, for a controller that would ignore the
// plain one. MO itself stays off the wire, since nobody was found to take it.
TEST_F(PlaceholderTest, NobodyThereMeansTwoProbesThenATimeout) {
  ASSERT_TRUE(h.bus->SendCommand(7, "DETECT", &listener));
  ASSERT_TRUE(h.bus->SendCommand(7, "MO", &op));
  const std::uint64_t start = h.clock.TickMs();
  ASSERT_TRUE(h.RunUntil([&] { return !op.events.empty(); }));
  EXPECT_EQ(h.line.Received(), (std::vector<std::string>{"7", WithSum("7")}));
  EXPECT_EQ(op.events, std::vector<std::string>{"timeout:MO"});
  EXPECT_EQ(listener.events, std::vector<std::string>{"answer:NOT DETECTED|"});
  EXPECT_GE(h.clock.TickMs() - start, 200u);
  EXPECT_EQ(h.bus->FindController(7), nullptr);
}

// The owner deletes itself on hearing MO's time-out, while its PR is still queued and its DETECT
// unanswered. Its journal must end there. VE belongs to another requester and comes last, so its
// time-out shows that the queue was worked through to the end.
TEST_F(PlaceholderTest, GivingUpNeverCallsAnOwnerThatWentAwayOnItsFirstTimeout) {
  std::vector<std::string> journal;
  auto* owner = new linktest::OwnedRequester(h.bus.get(), journal);
  owner->deleteOnTimeout = true;
  ASSERT_TRUE(h.bus->SendCommand(7, "DETECT", owner));
  ASSERT_TRUE(h.bus->SendCommand(7, "MO", owner));
  ASSERT_TRUE(h.bus->SendCommand(7, "PR", owner));
  ASSERT_TRUE(h.bus->SendCommand(7, "VE", &op));
  ASSERT_TRUE(h.RunUntil([&] { return !op.events.empty(); }));
  EXPECT_EQ(journal, (std::vector<std::string>{"timeout:MO", "deleted"})) << "nor told NOT DETECTED";
  EXPECT_EQ(op.events, std::vector<std::string>{"timeout:VE"});
}

TEST_F(PlaceholderTest, AtAddressZeroTheProbesAreBare) {
  Kdv(0);
  ASSERT_TRUE(h.bus->SendCommand(0, "MO", &op));
  ASSERT_TRUE(h.RunUntil([&] { return !op.events.empty(); }));
  EXPECT_EQ(h.line.Received(), (std::vector<std::string>{"", "!", "MO"}));
}

// The script keeps answering the identification probe with Y, so no driver comes of it. The test
// therefore stops at the fourth line and does not wait for op.
TEST_F(PlaceholderTest, AYPromptToTheIdentificationProbeIsAskedToExit) {
  auto& s = Kdv(5);
  s.Reply("!", {"Y"});
  s.Reply("EXIT", {"Y"});
  ASSERT_TRUE(h.bus->SendCommand(5, "MO", &op));
  ASSERT_TRUE(h.RunUntil([&] { return h.line.Received().size() >= 4; }));
  EXPECT_EQ(h.line.Received()[2], "5EXIT");
  EXPECT_EQ(h.line.Received()[3], "5!") << "the exit's answer counts as a first answer";
}

// Checks just the second line sent: once E9 has come back, the identification probe must carry its
// digits.
TEST_F(PlaceholderTest, AShortErrorToTheFirstProbeMeansChecksumMode) {
  auto& s = Kdv(4);
  s.Reply("", {"E9"});
  s.SetChecksumMode(false);
  ASSERT_TRUE(h.bus->SendCommand(4, "MO", &op));
  ASSERT_TRUE(h.RunUntil([&] { return h.line.Received().size() >= 2; }));
  EXPECT_EQ(h.line.Received()[1], WithSum("4!"));
}

TEST_F(PlaceholderTest, AnUnsupportedModelIsToldAndItsCommandsTimeOut) {
  Kdv(6, "TQW25");
  ASSERT_TRUE(h.bus->SendCommand(6, "MO", &op));
  ASSERT_TRUE(h.RunUntil([&] { return !op.events.empty(); }));
  EXPECT_EQ(op.events, std::vector<std::string>{"timeout:MO"});
  EXPECT_TRUE(h.questions.Saw("This version of Velantro 32 does NOT support TQW25."));
  EXPECT_FALSE(h.bus->HasController());
}

// The driver at 3 is added directly, without probes, so the one placeholder is the one waiting at
// 9.
TEST_F(PlaceholderTest, AnAddressChangeOntoAWaitingPlaceholderHandsItTheCommands) {
  sims.push_back(std::make_unique<sim::SimController>(3));
  auto& moving = *sims.back();
  moving.Reply("ADDR=9", {"OK"});
  moving.Reply("MO", {"MO=4"});
  h.line.Attach(moving);
  h.bus->AddController(std::make_unique<CKdv2xController>(3, false, h.bus.get(), &h.idle, "KDV21"));
  ASSERT_TRUE(h.bus->SendCommand(9, "MO", &op2));  // a placeholder waits at 9
  ASSERT_TRUE(h.bus->SendCommand(3, "ADDR=9", &op));
  ASSERT_TRUE(h.RunUntil([&] { return !op.events.empty(); }));
  // The scripted OK to ADDR=9 does not move the controller, so the test does. It must wait for
  // that OK, because until then the controller has to hear what is sent to 3.
  moving.SetAddress(9);
  ASSERT_TRUE(h.RunUntil([&] { return !op2.events.empty(); }, 3000));
  EXPECT_EQ(op2.events, std::vector<std::string>{"answer:MO=4\r|4\r"});
  EXPECT_EQ(h.bus->GetControllerList().size(), 1u) << "no second driver";
}

// The time-out is told inside DeleteControllers itself: no time passes on the harness between the
// call and the check.
TEST_F(PlaceholderTest, ARescanDropsThePlaceholdersCommandsWithATimeout) {
  ASSERT_TRUE(h.bus->SendCommand(7, "MO", &op));
  h.bus->DeleteControllers();
  EXPECT_EQ(op.events, std::vector<std::string>{"timeout:MO"});
}

// The silent controller at 1 holds the line for 500 ms, so the placeholder's probe for 9 is still
// queued when the re-scan is requested. Queues are replayed after a scan, and a probe replayed
// among them would show as a further line in the 300 ms that follow.
TEST_F(PlaceholderTest, ARescanNeverReplaysAPlaceholdersProbesAsCommands) {
  sims.push_back(std::make_unique<sim::SimController>(1));
  sims.back()->SetSilent(true);
  h.line.Attach(*sims.back());
  auto& busy = h.AddFake(1);
  CommandExpectations longWait;
  longWait.deadlineMs = 500;
  busy.expectations["MO"] = longWait;
  ASSERT_TRUE(h.bus->SendCommand(1, "MO", &op2));
  ASSERT_TRUE(h.bus->SendCommand(9, "MO", &op));  // its first probe waits in its queue
  h.bus->RequestRescan(false, true);
  ASSERT_TRUE(h.RunUntil([&] { return h.bus->IsScanning(); }, 1000));
  ASSERT_TRUE(h.RunUntil([&] { return !h.bus->IsScanning(); }, 5000));
  const std::size_t atScanEnd = h.line.Received().size();
  h.RunFor(300);
  EXPECT_EQ(h.bus->FindController(9), nullptr);
  EXPECT_EQ(op.events, std::vector<std::string>{"timeout:MO"});
  EXPECT_EQ(h.line.Received().size(), atScanEnd) << "no probe came back as a command";
}

}  // namespace
