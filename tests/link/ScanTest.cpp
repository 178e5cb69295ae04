/*
 * Runs the bus's search for controllers against simulated ones and checks what it finds, in what
 * order, after how long and with which lines on the wire. A test attaches controllers, then Scan
 * makes a bus that starts searching at once and ticks the harness until the search is over. Found
 * and Count read the result from the bus's list and from the lines received. Further tests cover
 * what the idle operation hears of a scan and how a re-scan treats commands that are queued or
 * outstanding.
 */
#include <gtest/gtest.h>

#include "link/CController.h"
#include "platform/Files.h"
#include "tests/link/LinkTestKit.h"
#include "tests/sim/SimKdv2x.h"
#include "tests/sim/SimTQx3x.h"

namespace {

using linktest::LinkHarness;
using linktest::RecordingRequester;

class ScanTest : public ::testing::Test {
protected:
  ScanTest() { platform::SetProgramFolder(QV_BUILD_PROGRAM_DIR); }
  ~ScanTest() override { platform::SetProgramFolder(""); }

  // Takes ownership of the pointer and gives back the concrete type, so that a test can go on to
  // set what is special to that family.
  template <typename Sim>
  Sim& On(sim::SimLine& line, Sim* controller) {
    sims.emplace_back(controller);
    line.Attach(*controller);
    return *controller;
  }
  sim::SimKdv2x& Kdv(const std::string& model, int address) { return On(h.line, new sim::SimKdv2x(model, address)); }
  // Controllers must be attached before this, as the bus is scanning from the moment it is made.
  // The result is false when the scan outlasts maxMs.
  bool Scan(int maxMs = 5000) {
    h.MakeBus(nullptr, nullptr, true);
    return h.RunUntil([&] { return !h.bus->IsScanning(); }, maxMs);
  }
  // Keeps the order of the bus's list, in which the controller found last comes first.
  std::vector<std::pair<int, bool>> Found() const {
    std::vector<std::pair<int, bool>> found;
    for (const ControllerInfo& info : h.bus->GetControllerList()) found.emplace_back(info.address, info.checksumMode);
    return found;
  }
  // Counts whole lines that match exactly: a probe with an address or checksum digits added is a
  // different line.
  int Count(const std::string& text) const {
    int n = 0;
    for (const auto& line : h.line.Received()) n += line == text;
    return n;
  }

  RecordingRequester op;
  std::vector<std::unique_ptr<sim::SimController>> sims;
  // Declared last and so destroyed first, before the controllers attached to its line.
  LinkHarness h;
};

TEST_F(ScanTest, ASingleControllerAtAddressZero) {
  Kdv("KDV20P", 0);
  ASSERT_TRUE(Scan());
  EXPECT_EQ(h.bus->GetModel(0), "KDV20P");
  EXPECT_EQ(h.bus->GetFamily(0), "KDV2xx");
  EXPECT_EQ(Found(), (std::vector<std::pair<int, bool>>{{0, false}}));
  EXPECT_EQ(Count("\xA1"), 0) << "no silence probe";
  EXPECT_NE(h.log.Read().find("Scan(Success)"), std::string::npos);
  EXPECT_FALSE(h.bus->IsBusy());
  EXPECT_EQ(h.frame.status.front(), "\tLooking for controllers on COM1...");
  EXPECT_EQ(h.frame.status.back(), "");
}

// The TQN31 is put at 8N1 to hear the same broadcast as the other two. Attached as 3, 7, 12, they
// are listed as 12, 7, 3.
TEST_F(ScanTest, ThreeControllersAnswerOneBroadcastAndTheLastFoundComesFirst) {
  Kdv("KDV21", 3);
  Kdv("KDV22P", 7);
  On(h.line, new sim::SimTQx3x("TQN31", 12)).SetFormat(sim::LineFormat::k8N1);
  ASSERT_TRUE(Scan());
  EXPECT_EQ(Found(), (std::vector<std::pair<int, bool>>{{12, false}, {7, false}, {3, false}}));
  EXPECT_EQ(h.bus->GetFamily(12), "TQN3x");
  EXPECT_EQ(h.bus->GetControllerList().front().model, "TQN31");
}

// Controllers answer the broadcast in the order they are attached; the one at
// 0 answering first must not end the search for the others. A line without an
// identification in that wait (noise before another's answer, or in the wait
// after the last one) is no answer: silence alone ends the scan, 200 ms after
// the last identification.
struct BehindZeroCase {
  const char* legend;
  std::vector<int> addresses;
  int noisy;            // the controller whose answer noise comes before; -1 none
  std::string noise;
  std::string inWait;   // a line 100 ms into the wait after the last answer
};
// Googletest finds this overload by the argument's type and prints the legend in place of the raw
// bytes of the struct.
void PrintTo(const BehindZeroCase& c, std::ostream* out) { *out << c.legend; }

class ScanBehindZero : public ScanTest, public ::testing::WithParamInterface<BehindZeroCase> {};

TEST_P(ScanBehindZero, EveryControllerAnsweringTheBroadcastIsFound) {
  const BehindZeroCase& c = GetParam();
  for (const int address : c.addresses) Kdv("KDV20P", address).NoiseBeforeNextReply(address == c.noisy ? c.noise : "");
  h.MakeBus(nullptr, nullptr, true);
  std::vector<std::pair<int, bool>> expected;
  // Inserting at the front turns the order of answering round into the order of the list: 0, 3, 9
  // becomes 9, 3, 0.
  for (const int address : c.addresses) expected.insert(expected.begin(), {address, false});
  // Stops at the end of the scan as well, so that a controller missed shows in the comparison
  // below and not as a run of the full five seconds.
  ASSERT_TRUE(h.RunUntil([&] { return Found().size() == expected.size() || !h.bus->IsScanning(); }, 5000));
  EXPECT_EQ(Found(), expected);
  const std::uint64_t lastFound = h.clock.TickMs();
  if (!c.inWait.empty()) {
    // The stray line comes 100 ms into a wait of 200. If it started the wait afresh, the silence
    // would last 300 ms and break the upper limit of 210.
    h.RunFor(100);
    h.line.Inject(c.inWait);
  }
  ASSERT_TRUE(h.RunUntil([&] { return !h.bus->IsScanning(); }, 1000));
  const std::uint64_t silence = h.clock.TickMs() - lastFound;
  EXPECT_GE(silence, 200u) << "only silence ends the scan";
  EXPECT_LE(silence, 210u) << "a line without an identification does not lengthen the wait";
  EXPECT_EQ(Count("\xA1"), 0) << "no silence probe";
}

// The noise in the two BeforeSix cases goes ahead of the second answer, so it arrives while the
// bus is waiting after the identification from 0.
INSTANTIATE_TEST_SUITE_P(
    ScanTest, ScanBehindZero,
    ::testing::Values(BehindZeroCase{"ZeroThenSix", {0, 6}, -1, "", ""},
                      BehindZeroCase{"SixThenZero", {6, 0}, -1, "", ""},
                      BehindZeroCase{"ZeroThreeNine", {0, 3, 9}, -1, "", ""},
                      BehindZeroCase{"StrayLineBeforeSix", {0, 6}, 6, "\x07\r", ""},
                      BehindZeroCase{"LoneCrBeforeSix", {0, 6}, 6, "\r", ""},
                      BehindZeroCase{"StrayLineInTheWaitAfterZero", {0}, -1, "", "x\r"},
                      BehindZeroCase{"LoneCrInTheWaitAfterZero", {0}, -1, "", "\r"}),
    [](const ::testing::TestParamInfo<BehindZeroCase>& info) { return std::string(info.param.legend); });

// Nobody answers the 8N1 broadcast here, so the silence probe goes out once and QV's port must end
// up in the controller's own format.
TEST_F(ScanTest, A7O1ControllerAnswersTheSilenceProbe) {
  On(h.line, new sim::SimTQx3x("TQW35B", 5));  // 7O1 by default
  ASSERT_TRUE(Scan());
  EXPECT_EQ(Count("\xA1"), 1);
  EXPECT_EQ(Found(), (std::vector<std::pair<int, bool>>{{5, false}}));
  EXPECT_EQ(h.line.QvFormat(), sim::LineFormat::k7O1);
}

// In checksum mode the controller at 1 sends ADDR=1 and two digits, which can look just like a
// plain ADDR=140. The bus settles it by asking address 1 directly.
TEST_F(ScanTest, AChecksumControllerAtOneIsToldApartFromAPlainOneAt140) {
  for (const bool checksum : {true, false}) {
    LinkHarness fresh;
    sim::SimKdv2x kdv("KDV20P", checksum ? 1 : 140);
    kdv.SetChecksumMode(checksum);
    fresh.line.Attach(kdv);
    fresh.MakeBus(nullptr, nullptr, true);
    ASSERT_TRUE(fresh.RunUntil([&] { return !fresh.bus->IsScanning(); }, 5000));
    const auto list = fresh.bus->GetControllerList();
    ASSERT_EQ(list.size(), 1u) << checksum;
    EXPECT_EQ(list[0].address, checksum ? 1 : 140);
    EXPECT_EQ(list[0].checksumMode, checksum);
    bool confirmed = false;
    // Compares the beginning alone, since checksum digits may follow the probe.
    for (const auto& line : fresh.line.Received()) confirmed = confirmed || line.rfind("1!", 0) == 0;
    EXPECT_TRUE(confirmed) << "the short reading is asked directly";
    // kdv was declared after fresh and is destroyed before it, so the bus is taken down while its
    // controller still exists.
    fresh.bus.reset();
  }
}

// What the idle operation (the status window) gets of a scan: a bare code that
// answers a probe is the scan's own, a numbered error is shown.
struct ScanIdleCase {
  const char* name;
  bool checksum;
  const char* noise;  // before the first reply
  std::vector<std::string> idle;
};

class ScanIdleLines : public ScanTest, public ::testing::WithParamInterface<ScanIdleCase> {};

// The idle events are compared as a whole: an empty list means that the scan kept the code to
// itself, and the numbered error must arrive without the bare E9 behind it.
TEST_P(ScanIdleLines, OnlyRealErrorsReachTheIdleOperation) {
  const ScanIdleCase& c = GetParam();
  sim::SimKdv2x& kdv = Kdv("KDV20P", 0);
  kdv.SetChecksumMode(c.checksum);
  kdv.NoiseBeforeNextReply(c.noise);
  ASSERT_TRUE(Scan());
  EXPECT_EQ(Found(), (std::vector<std::pair<int, bool>>{{0, c.checksum}}));
  EXPECT_EQ(h.idle.events, c.idle);
}

INSTANTIATE_TEST_SUITE_P(
    Probes, ScanIdleLines,
    ::testing::Values(ScanIdleCase{"ChecksumModesBareE9", true, "", {}},
                      ScanIdleCase{"PlainController", false, "", {}},
                      ScanIdleCase{"NumberedErrorBeforeTheBareE9", true, "E10:Unknown command\r",
                                   {"answer:E10:Unknown command\r|"}}),
    [](const ::testing::TestParamInfo<ScanIdleCase>& info) { return std::string(info.param.name); });

// The same bare code that a scan swallows, now sent with no probe waiting for it. Events from the
// scan are cleared first so that the one left is the injected line's.
TEST_F(ScanTest, ABareCodeOutsideTheScanStillReachesTheIdleOperation) {
  Kdv("KDV20P", 0);
  ASSERT_TRUE(Scan());
  h.idle.events.clear();
  h.line.Inject("E9\r");
  ASSERT_TRUE(h.RunUntil([&] { return !h.idle.events.empty(); }, 1000));
  EXPECT_EQ(h.idle.events, std::vector<std::string>{"answer:E9\r|E9\r"});
}

TEST_F(ScanTest, AnUnsupportedModelIsToldAndGetsNoDriver) {
  Kdv("KDV30", 0);
  ASSERT_TRUE(Scan());
  EXPECT_TRUE(h.questions.Saw("This version of Velantro 32 does NOT support KDV30."));
  EXPECT_TRUE(Found().empty());
}

// The search starts at port 3, goes on to 4 and comes round to 1, where the fixture's line has the
// controller.
TEST_F(ScanTest, PortsAreScannedFromTheConfiguredOneOnward) {
  Kdv("KDV20", 0);
  sim::SimLine empty;  // COM3 opens but nobody answers there
  ::setenv("QV_COM3", empty.SlavePath().c_str(), 1);
  // Made by hand to pass the start port. The bus is reset at the end of the test because the local
  // line for COM3 is destroyed before the fixture.
  h.bus = std::make_unique<CControllerBus>(&h.idle, &h.frame, nullptr, 3);
  ASSERT_TRUE(h.RunUntil([&] { return !h.bus->IsScanning(); }, 5000));
  EXPECT_EQ(h.bus->GetPortNumber(), 1);
  EXPECT_EQ(Found(), (std::vector<std::pair<int, bool>>{{0, false}}));
  const std::string log = h.log.Read();
  EXPECT_LT(log.find("Port 4 Baud"), log.find("Port 1 Baud"));
  h.bus.reset();
}

TEST_F(ScanTest, NothingAnywhereEndsOnTheStartPort) {
  ASSERT_TRUE(Scan());
  EXPECT_TRUE(Found().empty());
  EXPECT_EQ(h.bus->GetPortNumber(), 1);
  EXPECT_EQ(Count("\xA1"), 1);
}

// The answers come 50 ms late, so PR is outstanding when the re-scan is requested and the scan has
// to wait for it. VE and MO are held over the scan. VE's requester is deleted in that time, so MO
// alone may be sent afterwards; the further 300 ms give a wrongly kept VE time to appear.
TEST_F(ScanTest, ARescanDuringACommandReplaysTheQueuesAfterwards) {
  auto& kdv = Kdv("KDV20", 0);
  ASSERT_TRUE(Scan());
  kdv.SetLate(50);
  RecordingRequester later;
  std::vector<std::string> journal;
  auto* gone = new linktest::OwnedRequester(h.bus.get(), journal);
  ASSERT_TRUE(h.bus->SendCommand(0, "PR", &op));
  ASSERT_TRUE(h.bus->SendCommand(0, "VE", gone));
  ASSERT_TRUE(h.bus->SendCommand(0, "MO", &later));
  h.bus->RequestRescan(false, true);
  EXPECT_FALSE(h.bus->IsScanning()) << "it waits for the command outstanding";
  ASSERT_TRUE(h.RunUntil([&] { return h.bus->IsScanning(); }, 2000));
  ASSERT_EQ(op.events.size(), 1u);
  delete gone;  // while the scan holds its command
  ASSERT_TRUE(h.RunUntil([&] { return !later.events.empty(); }, 5000));
  EXPECT_EQ(later.events[0].rfind("answer:MO=", 0), 0u) << later.events[0];
  h.RunFor(300);
  EXPECT_EQ(journal, std::vector<std::string>{"deleted"});
  EXPECT_EQ(Count("VE"), 0) << "a forgotten operation's command is not replayed";
  EXPECT_EQ(Found().size(), 1u);
}

TEST_F(ScanTest, ARescanRequestDuringAScanIsIgnored) {
  Kdv("KDV20", 0);
  h.MakeBus(nullptr, nullptr, true);
  ASSERT_TRUE(h.bus->IsScanning());
  h.bus->RequestRescan(true, true);
  EXPECT_FALSE(h.bus->IsRescanPending());
}

// The controller is silenced before the RESET, because an answer would cut the first probe's wait
// short. The limit of 20200 ms is the twenty seconds and 200 more for the waits that follow, hence
// the longer bound on the run.
TEST_F(ScanTest, AfterAResetAtAddressZeroTheFirstProbeWaitsTwentySeconds) {
  auto& kdv = Kdv("KDV20", 0);
  ASSERT_TRUE(Scan());
  kdv.SetSilent(true);
  ASSERT_TRUE(h.bus->SendCommand(0, "RESET", &op));
  ASSERT_TRUE(h.RunUntil([&] { return h.bus->IsScanning(); }, 5000));
  const std::uint64_t start = h.clock.TickMs();
  ASSERT_TRUE(h.RunUntil([&] { return !h.bus->IsScanning(); }, 30000));
  EXPECT_GE(h.clock.TickMs() - start, 20200u);
}

}  // namespace
