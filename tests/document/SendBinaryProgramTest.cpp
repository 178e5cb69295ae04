/*
 * Drives a whole binary program transfer against a simulated controller and checks what went over
 * the wire, what the controller holds and what the user was told. A send first sees to eight data
 * bits, then downloads the program's length as two bytes, then the program itself, and ends with a
 * reset. Its work happens in ticks that the harness runs, so a test starts the send, lets time
 * pass until it has gone, and reads the records afterwards. Hooks that run after a tick let a test
 * step in at a chosen byte, to abort the send or cut the line.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <tuple>
#include <numeric>
#include <optional>

#include "document/CMachineSendProgram.h"
#include "machines/CGuarded.h"
#include "parameters/CParameters.h"
#include "tests/document/TransferTestKit.h"
#include "tests/machines/OperationTestKit.h"
#include "tests/machines/ParameterTestKit.h"

namespace {

using platform::Answer;

std::vector<std::uint8_t> Image(std::size_t size) {
  std::vector<std::uint8_t> image(size);
  // Any 256 consecutive bytes differ from one another, as 7 and 256 share no factor, so a byte
  // lost, doubled or moved shows in the comparison. Byte 37, for example, is 262, cut to 6.
  for (std::size_t i = 0; i < size; ++i) image[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return image;
}

class SendBinaryProgramTest : public ::testing::Test {
protected:
  SendBinaryProgramTest() : tq(t.Tqx()) {}

  // Runs one send at address 0 to its end. The test does not delete the send: once a single live
  // machine is left, it has gone. A failed assertion leaves just this function, so the checks
  // after the call still run.
  void Send(const std::vector<std::uint8_t>& image) {
    auto* send = new CMachineSendProgram(t.Bus(), 0, image, &view, options);
    send->Start();
    ASSERT_TRUE(t.RunUntil([&] { return t.machines.LiveCount() == 1 && !t.Bus()->IsScanning(); }, 120000));
  }
  long Sent(const std::string& line) { return std::count(t.Wire().begin(), t.Wire().end(), line); }
  // Picks the lines that steer the download, in wire order, so that a test can compare their
  // sequence without the queries around them.
  std::vector<std::string> Commands() {
    std::vector<std::string> wanted;
    for (const std::string& line : t.Wire())
      if (line.rfind("RX", 0) == 0 || line.rfind("CB", 0) == 0 || line == "RESET") wanted.push_back(line);
    return wanted;
  }

  optest::OperationHarness t;
  optest::InstalledTransfers transfers;
  transfertest::RecordingWindows windows;
  transfertest::RecordingView view;
  ProgramFlowOptions options;
  sim::SimTQx3x& tq;
};

TEST_F(SendBinaryProgramTest, TheCountGoesFirstThenTheBytesThenTheReset) {
  const std::vector<std::uint8_t> image = Image(300);
  Send(image);
  // RX32 is the number of bytes to come: 2 for the length, then 300 for the program, with an RX31
  // of its own for both. CB22=10 follows each pair, and RESET comes last.
  EXPECT_EQ(Commands(), (std::vector<std::string>{"RX31=32768", "RX32=2", "CB22=10", "RX31=32800", "RX32=300",
                                                  "CB22=10", "RESET"}));
  EXPECT_EQ(tq.ProgramImage(), image);
  EXPECT_TRUE(t.h.questions.Saw("Program sent and saved in EEPROM"));
  EXPECT_EQ(Sent("PROGRAM"), 0);
  EXPECT_TRUE(windows.Saw("abort off"));
  EXPECT_EQ(windows.programBar.back(), 100);
  EXPECT_EQ(windows.openProgress, 0);
  EXPECT_FALSE(windows.Saw("transfer choice")) << "a document without a set ends here";
}

// The ticks carry the bytes, one at a time and 51 ms apart: in between, the
// windows have the thread.
TEST_F(SendBinaryProgramTest, EachByteGoesOnATickOfItsOwn51MsAfterTheOneBefore) {
  const std::vector<std::uint8_t> image = Image(40);
  std::vector<std::uint64_t> heardAt;
  std::size_t heard = 0;
  t.afterTick = [&] {
    // The size grows while a download runs and falls when the next one starts. As the bytes come
    // one by one, a size below 2 is seen before the program's download passes the two bytes of the
    // count's.
    const std::size_t now = tq.LastDownload().size();
    if (now < heard) heard = 0;  // the program's download, after the count's
    for (; heard < now; ++heard) heardAt.push_back(t.Now());
  };
  Send(image);
  EXPECT_EQ(tq.ProgramImage(), image);
  ASSERT_EQ(heardAt.size(), 2 + image.size()) << "the count's two bytes, then the program's";
  for (std::size_t i = 1; i < heardAt.size(); ++i) {
    // Index 1 is the last count byte and index 2 the first program byte.
    if (i == 2) continue;  // the commands between the two downloads
    const std::uint64_t gap = heardAt[i] - heardAt[i - 1];
    EXPECT_TRUE(gap == 51 || gap == 52) << "byte " << i << " came " << gap << " ms after the one before";
  }
}

// Cut amid its bytes, the controller would take the next commands as program
// bytes: an abort lets them all go in and the store follow. Meanwhile the
// time they still take is known.
TEST_F(SendBinaryProgramTest, AmidTheBytesAnAbortLetsThemAllGoInAndTheStoreFollow) {
  const std::vector<std::uint8_t> image = Image(300);
  auto* send = new CMachineSendProgram(t.Bus(), 0, image, &view, options);
  // Turns null when the send goes, so the hook can ask whether it is still there instead of using
  // a dead pointer.
  const CGuarded<CMachineSendProgram> kept(send);
  std::optional<ProgramChange> change;
  unsigned left = 0;
  t.afterTick = [&] {
    CMachineSendProgram* running = kept.get();
    // The first condition makes this happen once, as change is filled on the next line. The state
    // and the time left have to be read ahead of Abort(), here at 100 of 300 bytes.
    if (change || !running || Sent("RX32=300") == 0 || tq.LastDownload().size() != 100) return;
    change = running->ProgramChangeNow();
    left = running->SecondsOfBytesLeft();
    running->Abort();
  };
  send->Start();
  ASSERT_TRUE(t.RunUntil([&] { return t.machines.LiveCount() == 1 && !t.Bus()->IsScanning(); }, 120000));
  ASSERT_TRUE(change) << "the send was seen amid its bytes";
  EXPECT_EQ(*change, ProgramChange::kBytesGoingIn);
  // 200 x 51 ms are 10.2 s, rounded up.
  EXPECT_EQ(left, 11u) << "200 bytes, 51 ms apart";
  EXPECT_EQ(tq.ProgramImage(), image);
  // With no raw byte outstanding the controller reads the next input as commands again, which
  // RESET relies on.
  EXPECT_EQ(tq.RawBytesWanted(), 0u);
  EXPECT_EQ(Sent("RESET"), 1);
  EXPECT_TRUE(t.h.questions.Saw("Program sent and saved in EEPROM"));
}

TEST_F(SendBinaryProgramTest, ALongProgramWithALateAnswerIsNotCutOffAtAnyAddressOrChecksumMode) {
  // 300 bytes 51 ms apart outlast the 10 s answer deadline counted from the write.
  struct Case {
    std::uint8_t address;
    bool checksum;
  };
  for (const Case c : {Case{0, false}, Case{0, true}, Case{5, false}, Case{5, true}}) {
    SCOPED_TRACE(std::to_string(c.address) + (c.checksum ? " with checksum" : ""));
    // A harness for each case, so that wire, questions and machines start afresh; the fixture's
    // own stays idle.
    optest::OperationHarness h;
    transfertest::RecordingWindows w;
    sim::SimTQx3x& sim = h.Tqx(c.address, "TQN31", c.checksum);
    const std::vector<std::uint8_t> image = Image(300);
    w.onProgramBar = [&](int) { sim.SetLate(3000); };  // the answer after the last byte only
    // Lifts the delay once the 300 bytes have arrived, so that later commands are answered without
    // it.
    h.afterTick = [&] {
      if (sim.LastDownload().size() == image.size()) sim.SetLate(0);
    };
    auto* send = new CMachineSendProgram(h.Bus(), c.address, image, &view, options);
    send->Start();
    ASSERT_TRUE(h.RunUntil([&] { return h.machines.LiveCount() == 1 && !h.Bus()->IsScanning(); }, 120000));
    EXPECT_EQ(sim.ProgramImage(), image);
    EXPECT_TRUE(h.h.questions.Saw("Program sent and saved in EEPROM"));
    EXPECT_FALSE(h.h.questions.Saw("No response when sending program..."));
  }
}

TEST_F(SendBinaryProgramTest, AWrongSumForTheCountEndsTheSend) {
  // 300 bytes are announced as 1 and 44: the sum is 45.
  tq.Reply("CB22=10", {"chs=99", "Y"});
  Send(Image(300));
  EXPECT_TRUE(t.h.questions.Saw("Checksum Error sending program size:\r\nCHS=99\tExpected: 45"));
  EXPECT_EQ(Sent("RX32=300"), 0);
  EXPECT_EQ(Sent("RESET"), 0);
}

TEST_F(SendBinaryProgramTest, FirmwareWithoutBinaryTransferAnswersTheCountWithThePrompt) {
  for (const char* prompt : {"Y", "y"}) {
    SCOPED_TRACE(prompt);
    optest::OperationHarness h;
    transfertest::RecordingWindows w;
    sim::SimTQx3x& old = h.Tqx();
    // A controller that takes binary programs answers the count with a sum line ahead of the
    // prompt; the bare prompt, in either letter case, marks firmware that does not.
    old.Reply("CB22=10", {prompt});
    auto* send = new CMachineSendProgram(h.Bus(), 0, Image(10), &view, options);
    send->Start();
    ASSERT_TRUE(h.RunUntilIdle(30000));
    EXPECT_TRUE(h.h.questions.Saw("Controller firmware does not support binary program transfer!\r\n"));
    EXPECT_EQ(std::count(h.Wire().begin(), h.Wire().end(), "RX32=10"), 0);
  }
}

TEST_F(SendBinaryProgramTest, SevenDataBitsAreChangedToEightWhenTheUserAgrees) {
  struct Case {
    Answer answer;
    bool sent;
  };
  for (const Case c : {Case{Answer::Yes, true}, Case{Answer::No, false}}) {
    optest::OperationHarness h;
    transfertest::RecordingWindows w;
    sim::SimTQx3x& sevenBits = h.Tqx();
    // Going by the question below, code 4 means seven data bits; BAUD=8 is sent back on Yes. On No
    // the send ends before the count, so neither BAUD=8 nor RX32=2 appears.
    sevenBits.Reply("BAUD", {"BAUD=4"});
    h.h.questions.Expect("Port setting are at 7 databits\r\nOK to set it to 8 databits?", c.answer);
    auto* send = new CMachineSendProgram(h.Bus(), 0, Image(4), &view, options);
    send->Start();
    ASSERT_TRUE(h.RunUntil([&] { return h.machines.LiveCount() == 1 && !h.Bus()->IsScanning(); }, 60000));
    EXPECT_EQ(std::count(h.Wire().begin(), h.Wire().end(), "BAUD=8"), c.sent ? 1 : 0);
    EXPECT_EQ(std::count(h.Wire().begin(), h.Wire().end(), "RX32=2"), c.sent ? 1 : 0);
  }
}

struct BaudCase {
  const char* name;
  const char* answer;
  bool refused;  // an error reply: nothing follows the query
};

// GoogleTest finds this through the namespace of BaudCase and prints the name where it would
// otherwise dump bytes.
void PrintTo(const BaudCase& c, std::ostream* os) { *os << c.name; }

class SendBinaryProgramBaudAnswer : public SendBinaryProgramTest, public ::testing::WithParamInterface<BaudCase> {};

// The baud code answered decides the code sent back: one that 32 bits wrap,
// a negative one or no number would send a rate the controller never had.
TEST_P(SendBinaryProgramBaudAnswer, KeepsEightBitsOrIsAnErrorReply) {
  const BaudCase& c = GetParam();
  tq.Reply("BAUD", {c.answer});
  Send(Image(4));
  // Holds for both groups: an answer of 8 needs no change, and a refused one must not lead to a
  // command.
  EXPECT_EQ(std::count_if(t.Wire().begin(), t.Wire().end(), [](const std::string& l) { return l.rfind("BAUD=", 0) == 0; }), 0);
  if (!c.refused) {
    EXPECT_EQ(tq.ProgramImage(), Image(4));
    return;
  }
  ASSERT_FALSE(t.Wire().empty());
  EXPECT_EQ(t.Wire().back(), "BAUD") << "nothing follows the refused answer";
  EXPECT_TRUE(t.h.questions.Saw(std::string("'BAUD' resulted in the following:\r\nError: '") + c.answer + "'"));
  EXPECT_FALSE(t.h.questions.Saw("7 databits"));
}

// GoogleTest wants names of letters, digits and underscores, hence the spelled-out ones.
// 4294967298 is 2 to the 32nd plus 2 and would turn into 2 in 32 bits.
INSTANTIATE_TEST_SUITE_P(Cases, SendBinaryProgramBaudAnswer,
                         ::testing::Values(BaudCase{"eight_bits", "BAUD=8", false},
                                           BaudCase{"that_32_bits_wrap_to_2", "BAUD=4294967298", true},
                                           BaudCase{"negative", "BAUD=-1", true},
                                           BaudCase{"no_number", "BAUD=fast", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SendBinaryProgramTest, AnEmptyProgramIsAnnouncedAndEndsWithoutBytes) {
  Send({});
  // The length is announced even when it is 0, and the send still ends with its usual message.
  EXPECT_EQ(Sent("RX32=0"), 1);
  EXPECT_TRUE(t.h.questions.Saw("Program sent and saved in EEPROM"));
  EXPECT_TRUE(tq.ProgramImage().empty());
}

TEST_F(SendBinaryProgramTest, AProgramTooLongForItsTwoCountBytesIsNotSent) {
  // Two bytes hold at most 255 x 256 + 255 = 65535. The low 16 bits of 65536 are 0, which would
  // announce an empty program.
  Send(Image(65536));
  EXPECT_TRUE(t.h.questions.Saw("Program size 65536 exceeds 65535 bytes"));
  EXPECT_EQ(Sent("RX32=2"), 0);
  EXPECT_FALSE(t.Bus()->IsBinaryMode());
}

TEST_F(SendBinaryProgramTest, WithASetTheTransferChoiceFollowsAndNoChoiceEnds) {
  // The set in the document is what brings up the choice; without one the send would end as in the
  // first test, hence the assertion below.
  view.document.set = t.Bus()->CopyCommandList(0);
  ASSERT_NE(view.document.set, nullptr);
  Send(Image(5));
  ASSERT_TRUE(windows.Saw("transfer choice"));
  EXPECT_FALSE(windows.asked.setupEnabled);
  EXPECT_TRUE(windows.asked.userRegistersEnabled);
  EXPECT_FALSE(windows.asked.xRegistersEnabled);
  EXPECT_FALSE(windows.asked.withProgram) << "titles \"Send With Parameters\"";
  EXPECT_TRUE(windows.Saw("abort on"));
  EXPECT_FALSE(windows.Saw("sent question"));
}

// A TQx3x after its reset talks 7O1: the send switches it to 8N1 with BAUD=6,
// and the controller answers in the new format, promptly or late.
TEST_F(SendBinaryProgramTest, TheProgramGoesInHoweverSoonBaudSixIsAnswered) {
  struct Case {
    const char* name;
    std::uint64_t answerMs;  // after the switch
  };
  const Case cases[] = {
      {"at once", 0}, {"after 5 ms", 5}, {"after 15 ms", 15}, {"after 60 ms", 60},
      {"past its deadline", 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    optest::OperationHarness h;
    transfertest::RecordingWindows w;
    sim::SimTQx3x& sim = h.Tqx();
    sim.SetFormat(sim::LineFormat::k7O1);
    // The simulator and the port must start in the same format, or the exchange would fail ahead
    // of the switch under test.
    ASSERT_TRUE(h.Bus()->ChangePortSettings(0, 9600, 1, 1, 7));
    sim.StallFrom("BAUD=6", c.answerMs);
    // The controller answers while the port is opened again, as on a real line.
    h.h.clock.OnEverySleptMs([&] { h.h.line.Service(); });
    h.h.questions.Expect("Port setting are at 7 databits\r\nOK to set it to 8 databits?", Answer::Yes);
    const std::vector<std::uint8_t> image = Image(40);
    auto* send = new CMachineSendProgram(h.Bus(), 0, image, &view, options);
    send->Start();
    ASSERT_TRUE(h.RunUntil([&] { return h.machines.LiveCount() == 1 && !h.Bus()->IsScanning(); }, 120000));
    // The hook captures h by reference and is taken off before the harness comes down.
    h.h.clock.OnEverySleptMs(nullptr);
    EXPECT_EQ(std::count(h.Wire().begin(), h.Wire().end(), "BAUD=6"), 1);
    EXPECT_EQ(sim.ProgramImage(), image);
    EXPECT_TRUE(h.h.questions.Saw("Program sent and saved in EEPROM"));
    EXPECT_FALSE(h.h.questions.Saw("No response when sending program..."));
  }
}

// BAUD=6 takes a 7O1 controller to 8N1. However the controller answers it,
// QV's port follows, so that RX31 and the program reach it in its new format.
TEST_F(SendBinaryProgramTest, TheLineFollowsTheSwitchToEightBitsAtAnyAddressHoweverItIsAnswered) {
  using Form = sim::SimFamilyController::BaudAnswer;
  struct Case {
    const char* name;
    std::uint8_t address;
    Form answer;
  };
  const Case cases[] = {
      {"address 0, answered in 7O1", 0, Form::kInOldSettings},
      {"address 0, answered in 8N1", 0, Form::kInNewSettings},
      {"address 0, not answered", 0, Form::kNone},
      {"address 3, answered in 7O1", 3, Form::kInOldSettings},
      {"address 3, answered in 8N1", 3, Form::kInNewSettings},
      {"address 3, not answered", 3, Form::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    optest::OperationHarness h;
    transfertest::RecordingWindows w;
    sim::SimTQx3x& sim = h.Tqx(c.address);
    sim.SetFormat(sim::LineFormat::k7O1);
    ASSERT_TRUE(h.Bus()->ChangePortSettings(0, 9600, 1, 1, 7));
    sim.AnswerBaud(c.answer);
    h.h.clock.OnEverySleptMs([&] { h.h.line.Service(); });
    h.h.questions.Expect("Port setting are at 7 databits\r\nOK to set it to 8 databits?", Answer::Yes);
    std::optional<int> dataBitsAtRx31;
    // Records the port's data bits once, on the first tick after the controller has had RX31. The
    // out parameters start uninitialised, so they are read on success only.
    h.afterTick = [&] {
      if (dataBitsAtRx31 || sim.Count("RX31=32768") == 0) return;
      std::uint8_t port, parity, stopBits, dataBits;
      int baud;
      if (h.Bus()->GetPortSettings(port, baud, parity, stopBits, dataBits)) dataBitsAtRx31 = dataBits;
    };
    const std::vector<std::uint8_t> image = Image(40);
    auto* send = new CMachineSendProgram(h.Bus(), c.address, image, &view, options);
    send->Start();
    ASSERT_TRUE(h.RunUntil([&] { return h.machines.LiveCount() == 1 && !h.Bus()->IsScanning(); }, 120000));
    h.h.clock.OnEverySleptMs(nullptr);
    EXPECT_EQ(sim.Count("BAUD=6"), 1);
    EXPECT_EQ(sim.Count("RX31=32768"), 1);
    // An optional that was not filled compares unequal to 8, so a missed moment fails too.
    EXPECT_EQ(dataBitsAtRx31, 8);
    EXPECT_EQ(sim.ProgramImage(), image);
    EXPECT_TRUE(h.h.questions.Saw("Program sent and saved in EEPROM"));
    EXPECT_FALSE(h.h.questions.Saw("No response when sending program..."));
  }
}

// What ends a download amid its bytes, and how the line is back after it.
struct Cut {
  const char* name;
  // Gets the send as well, because one of the cuts deletes it.
  std::function<void(optest::OperationHarness&, CMachineSendProgram*)> now;
  std::function<void(optest::OperationHarness&)> back;
  bool lineLost;  // the port says so first
  bool told;      // the send says what it leaves
};

// Where in the download it comes.
struct Phase {
  const char* name;
  std::function<bool(optest::OperationHarness&, sim::SimTQx3x&)> reached;
};

// Changing the settings reopens the port, which ends a running download; the cut uses 19200 and
// the way back 9600.
void ReopenAtBaud(optest::OperationHarness& h, int baud) { ASSERT_TRUE(h.Bus()->ChangePortSettings(0, baud, 3, 0, 0)); }

const Cut kCuts[] = {
    {"LineLost", [](optest::OperationHarness& h, CMachineSendProgram*) { h.h.line.Hangup(); },
     [](optest::OperationHarness& h) {
       // The path may differ after replugging, so QV_COM1 is set to the present one before port 1
       // is opened; a stale value would lead to the lost device.
       h.h.line.Replug();
       ::setenv("QV_COM1", h.h.line.SlavePath().c_str(), 1);
       ASSERT_TRUE(h.Bus()->ChangePortSettings(1, 0, 3, 0, 0));
     },
     true, true},
    {"PortClosed", [](optest::OperationHarness& h, CMachineSendProgram*) { h.Bus()->ClosePort(); },
     [](optest::OperationHarness& h) { ASSERT_TRUE(h.Bus()->ChangePortSettings(1, 0, 3, 0, 0)); }, false, true},
    {"PortReopened", [](optest::OperationHarness& h, CMachineSendProgram*) { ReopenAtBaud(h, 19200); },
     [](optest::OperationHarness& h) { ReopenAtBaud(h, 9600); }, false, true},
    {"OperationDeleted", [](optest::OperationHarness&, CMachineSendProgram* send) { delete send; },
     [](optest::OperationHarness&) {}, false, false},
};

// Both phases want their RX32 line exactly once and an exact size, so the cut falls after 1 of 2
// bytes or 100 of 300, with raw bytes still owed.
const Phase kPhases[] = {
    {"BetweenTheCountsBytes",
     [](optest::OperationHarness& h, sim::SimTQx3x& sim) {
       return std::count(h.Wire().begin(), h.Wire().end(), "RX32=2") == 1 && sim.LastDownload().size() == 1;
     }},
    {"AmidTheProgramsBytes",
     [](optest::OperationHarness& h, sim::SimTQx3x& sim) {
       return std::count(h.Wire().begin(), h.Wire().end(), "RX32=300") == 1 && sim.LastDownload().size() == 100;
     }},
};

// A send that a failed step leaves running goes before the windows it reports to.
class EndsFirst {
public:
  explicit EndsFirst(const CGuarded<CMachineSendProgram>& kept) : kept_(kept) {}
  // Reads the guard through a reference, so the guard must be declared earlier. If the send has
  // already gone it gives null, and deleting null does nothing.
  ~EndsFirst() { delete kept_.get(); }

private:
  const CGuarded<CMachineSendProgram>& kept_;
};

class SendBinaryProgramCut : public SendBinaryProgramTest,
                             public ::testing::WithParamInterface<std::tuple<const Cut*, const Phase*>> {};

// A download cut amid its bytes ends at once: nothing more is written or counted, the send
// says what the controller is left with, and once it is reset the line serves again.
TEST_P(SendBinaryProgramCut, EndsAtOnceAndTheLineServesAgainOnceTheControllerIsReset) {
  const Cut& cut = *std::get<0>(GetParam());
  const Phase& phase = *std::get<1>(GetParam());
  // Taken now, since the replugged line may have another path and the message names the lost one.
  const std::string lostPath = t.h.line.SlavePath();
  const std::vector<std::uint8_t> image = Image(300);
  auto* send = new CMachineSendProgram(t.Bus(), 0, image, &view, options);
  const CGuarded<CMachineSendProgram> kept(send);
  // Declared after kept and so destroyed ahead of it; the fixture's windows and view outlive the
  // test body, so a send left by a failed assertion goes before them.
  const EndsFirst endsFirst(kept);
  bool cutDone = false;
  std::size_t heard = 0;
  std::uint64_t written = 0;
  std::size_t bars = 0;
  std::size_t said = 0;
  t.afterTick = [&] {
    if (cutDone || !kept || !phase.reached(t, tq)) return;
    // Set ahead of the cut, which comes last: it may delete the send or raise messages, and the
    // snapshots must show the moment before it.
    cutDone = true;
    heard = tq.LastDownload().size();
    written = t.Bus()->Port()->BytesSent();
    bars = windows.programBar.size();
    said = t.h.questions.Texts().size();
    cut.now(t, kept.get());
  };
  send->Start();
  ASSERT_TRUE(t.RunUntil([&] { return cutDone; }, 60000));
  // The hook has done its work; the second send further down must run undisturbed.
  t.afterTick = nullptr;
  EXPECT_TRUE(t.RunUntil([&] { return t.machines.LiveCount() == 1; }, 5)) << "the send ends at once";
  // Bytes are 51 ms apart, so 200 ms would show three more if the send still wrote.
  t.h.RunFor(200);
  EXPECT_EQ(t.Bus()->Port()->BytesSent(), written) << "no byte is written after it";
  EXPECT_EQ(tq.LastDownload().size(), heard);
  EXPECT_EQ(windows.programBar.size(), bars) << "nor counted";
  EXPECT_EQ(windows.openProgress, 0);
  std::vector<std::string> expected;
  if (cut.lineLost) expected.push_back("The serial line " + lostPath + " was lost.");
  if (cut.told)
    expected.push_back(
        "Program transfer stopped!\r\nThe controller now holds an incomplete program.\r\nThe line was lost amid the "
        "program's bytes: until it is reset, the controller may take what comes next as program bytes.");
  // A reference, so the texts of the second send appear in it as well; the last check counts on
  // that.
  const std::vector<std::string>& texts = t.h.questions.Texts();
  // Messages from before the cut are skipped. For the lost line the port's message comes ahead of
  // the send's; a deleted send says nothing.
  EXPECT_EQ(std::vector<std::string>(texts.begin() + static_cast<std::ptrdiff_t>(said), texts.end()), expected);

  // The controller still waits for raw bytes and would take the status query as program data, so
  // the reset comes first.
  tq.ResetByHand();
  cut.back(t);
  linktest::RecordingRequester reader;
  ASSERT_TRUE(t.Bus()->QueryProgramStatus(0, &reader));
  EXPECT_TRUE(t.RunUntil([&] { return !reader.events.empty(); }, 1000)) << "the line is free at once";
  EXPECT_EQ(reader.events, std::vector<std::string>{"answer:Y\r|Y\r"});
  Send(image);
  EXPECT_EQ(tq.ProgramImage(), image);
  // One success message in total: the second send's, and none from the one that was cut.
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "Program sent and saved in EEPROM"), 1);
}

// Four cuts in two phases give eight tests, with names like LineLost_AmidTheProgramsBytes. The
// parameters are pointers into the two tables, which must therefore last as long as the tests.
INSTANTIATE_TEST_SUITE_P(Cases, SendBinaryProgramCut,
                         ::testing::Combine(::testing::Values(&kCuts[0], &kCuts[1], &kCuts[2], &kCuts[3]),
                                            ::testing::Values(&kPhases[0], &kPhases[1])),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param)->name) + "_" + std::get<1>(info.param)->name;
                         });

}  // namespace
