/*
 * Tests the KDV2x and TQx3x drivers on a real bus, against simulators whose replies are scripted
 * line by line. A driver is added to the bus by hand instead of being found by a scan; a command
 * then passes through the bus to the driver and the simulated line, and its reply comes back to a
 * recording requester. The checks cover what a driver does beyond passing text: following changes
 * of baud rate, address and checksum mode, choosing time-outs, and moving program blocks up and
 * down. Time is the harness clock's and moves only as a test runs the harness.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <utility>
#include <vector>

#include "link/CKdv2xController.h"
#include "link/CTQx3xController.h"
#include "parameters/CParameter.h"
#include "parameters/CParameters.h"
#include "link/LineText.h"
#include "platform/Files.h"
#include "tests/link/LinkTestKit.h"

namespace {

using linktest::LinkHarness;
using linktest::RecordingRequester;

// A controller that switches its checksum mode, address and line as told.
class LineChangingSim : public sim::SimController {
public:
  using SimController::SimController;

protected:
  // Switches its own state before returning the reply, so the OK to CHS=1 already carries a
  // checksum and the OK to ADDR= comes from the new address. Everything else falls through to the
  // scripted replies.
  std::vector<std::string> Answer(const std::string& command) override {
    if (command == "CHS=1" || command == "CHS=0") {
      SetChecksumMode(command == "CHS=1");
      return {"OK"};
    }
    if (command.rfind("ADDR=", 0) == 0) {
      // The five characters of ADDR= are skipped; atoi yields 0 when no number follows.
      SetAddress(std::atoi(command.c_str() + 5));
      return {"OK"};
    }
    return SimController::Answer(command);
  }
};

class DriverTest : public ::testing::Test {
protected:
  // The program folder has to be set before any driver is added, since the drivers read their
  // command lists from there. MakeBus without arguments starts no scan that a test would have to
  // wait for.
  DriverTest() {
    platform::SetProgramFolder(QV_BUILD_PROGRAM_DIR);
    h.MakeBus();
  }
  ~DriverTest() override { platform::SetProgramFolder(""); }

  // The bus takes ownership; the returned reference is good only as long as the bus keeps the
  // driver.
  template <typename Driver>
  Driver& Add(std::uint8_t address, const std::string& model, bool checksum = false) {
    auto driver = std::make_unique<Driver>(address, checksum, h.bus.get(), &h.idle, model);
    Driver& ref = *driver;
    h.bus->AddController(std::move(driver));
    return ref;
  }
  // Each simulator lives in its own heap object, so the reference returned and the one attached to
  // the line stay valid when the vector grows.
  LineChangingSim& Sim(int address = 0, bool checksum = false) {
    sims.push_back(std::make_unique<LineChangingSim>(address));
    sims.back()->SetChecksumMode(checksum);
    h.line.Attach(*sims.back());
    return *sims.back();
  }
  // Returns true when the requester has recorded something new and the bus is idle, whatever the
  // kind of event. The count is taken first, because an event can be raised inside SendCommand.
  bool Send(const std::string& text, std::uint8_t address = 0, RecordingRequester* r = nullptr) {
    RecordingRequester& who = r ? *r : op;
    const std::size_t before = who.events.size();
    if (!h.bus->SendCommand(address, text, &who)) return false;
    return h.RunUntil([&] { return who.events.size() > before && !h.bus->IsBusy(); }, 5000);
  }
  // Gives the harness time from sending to the end of the timeout, which shows the time-out the
  // driver chose. It needs a silent simulator, and a post-command delay still running would be
  // counted in.
  std::uint64_t TimeToTimeout(const std::string& text) {
    const std::uint64_t start = h.clock.TickMs();
    EXPECT_TRUE(Send(text));
    EXPECT_EQ(op.events.back().rfind("timeout:", 0), 0u) << op.events.back();
    return h.clock.TickMs() - start;
  }

  RecordingRequester op, other;
  std::vector<std::unique_ptr<LineChangingSim>> sims;
  // Declared last and so destroyed first, while the requesters and simulators that the bus and
  // line refer to still exist.
  LinkHarness h;
};

// The switch takes hold with the acknowledgement itself: the OK arrives with digits that are
// already checked and removed. From then on MO goes out as MO9C, as 0x4D + 0x4F = 0x9C, until
// CHS=0 brings back the bare line.
TEST_F(DriverTest, ChecksumModeOnAndOffChecksEveryLaterLine) {
  auto& sim = Sim();
  sim.Reply("MO", {"MO=2"});
  auto& kdv = Add<CKdv2xController>(0, "KDV20P");
  const int refreshesBefore = h.frame.controllersChanged;
  ASSERT_TRUE(h.bus->SetChecksumMode(0, true, &op));
  ASSERT_TRUE(h.RunUntil([&] { return !op.events.empty(); }));
  EXPECT_EQ(op.events.back(), "answer:OK\r|OK\r") << "the acknowledgement already carries its checksum";
  EXPECT_TRUE(kdv.GetChecksumMode());
  EXPECT_GT(h.frame.controllersChanged, refreshesBefore);

  ASSERT_TRUE(Send("MO"));
  EXPECT_EQ(h.line.Received().back(), "MO9C");
  EXPECT_EQ(op.events.back(), "answer:MO=2\r|2\r");

  ASSERT_TRUE(h.bus->SetChecksumMode(0, false, &op));
  // The third event is the reply to CHS=0, after the first OK and the answer to MO. The next
  // command must wait until the bus is idle as well.
  ASSERT_TRUE(h.RunUntil([&] { return op.events.size() == 3 && !h.bus->IsBusy(); }));
  EXPECT_EQ(op.events.back(), "answer:OK\r|OK\r");
  EXPECT_FALSE(kdv.GetChecksumMode());
  ASSERT_TRUE(Send("MO"));
  EXPECT_EQ(h.line.Received().back(), "MO");
  EXPECT_EQ(op.events.back(), "answer:MO=2\r|2\r");
}

// The mode follows the reply and not the command as written; an error leaves later lines without
// digits.
TEST_F(DriverTest, ChecksumSwitchRefusedByTheControllerLeavesTheModeAsItWas) {
  Sim().ErrorOnce(3, "no");
  auto& kdv = Add<CKdv2xController>(0, "KDV20");
  ASSERT_TRUE(Send("CHS=1"));
  EXPECT_FALSE(kdv.GetChecksumMode());
}

// The reply to MR tells the mode. While the driver is in checksum mode it sends MR9F; Y with its
// digits 59 confirms the mode, and a bare Y ends it.
TEST_F(DriverTest, TheProbeAfterMrFindsTheControllersMode) {
  auto& sim = Sim(0, true);
  sim.Reply("MR", {"Y"});
  auto& kdv = Add<CKdv2xController>(0, "KDV20", true);
  ASSERT_TRUE(Send("MR"));
  EXPECT_TRUE(kdv.GetChecksumMode()) << "Y59 keeps checksum mode on";
  sim.SetChecksumMode(false);
  sim.Reply("MR9F", {"Y"});  // a controller out of checksum mode takes the digits as part of the name
  ASSERT_TRUE(Send("MR"));
  EXPECT_FALSE(kdv.GetChecksumMode()) << "a plain Y switches it off";
}

// The simulator is silent, so nothing but the write itself can have moved the port. The re-scan
// this asks for covers address 0 and is not marked as one after a reset.
TEST_F(DriverTest, BaudAtAddressZeroReopensThePortRightAfterTheWrite) {
  Sim().SetSilent(true);
  Add<CKdv2xController>(0, "KDV20");
  ASSERT_TRUE(h.bus->SendCommand(0, "BAUD=7", &op));
  EXPECT_EQ(h.line.QvBaud(), 19200) << "before any reply";
  EXPECT_TRUE(h.bus->IsRescanPending());
  EXPECT_FALSE(h.bus->RescanAfterReset());
  EXPECT_TRUE(h.bus->RescanAddressZero());
}

// Codes 5 and 9 are acknowledged with OK and still must not move the port. The bare BAUD is a
// query: its reply names code 6, which must not be mistaken for a change.
TEST_F(DriverTest, BaudCodesWithoutSettingsChangeNothing) {
  auto& sim = Sim();
  sim.Reply("BAUD=", {"OK"});
  sim.Reply("BAUD", {"BAUD=6"});
  Add<CKdv2xController>(0, "KDV20");
  for (const char* text : {"BAUD=5", "BAUD=9", "BAUD"}) {
    ASSERT_TRUE(Send(text)) << text;
    EXPECT_EQ(h.line.QvBaud(), 9600) << text;
    EXPECT_FALSE(h.bus->IsRescanPending()) << text;
  }
}

// Unlike BAUD at address 0, RESET keeps the old port settings until the reply is in, at either
// address, because the reply still comes at the old rate. The request for a re-scan is made at
// once, and it includes address 0 only when the controller was there.
TEST_F(DriverTest, ResetReopensOnItsReplyAndAsksForARescan) {
  struct Case {
    std::uint8_t address;
    bool addressZero;
  };
  for (const Case c : {Case{0, true}, Case{3, false}}) {
    LinkHarness fresh;
    fresh.MakeBus();
    sim::SimController sim(c.address, sim::LineFormat::k8N1, 19200);
    sim.Reply("RESET", {"OK"});
    fresh.line.Attach(sim);
    // Port and simulator both start at 19200, so that the return to 9600 is visible.
    ASSERT_TRUE(fresh.bus->ChangePortSettings(0, 19200, 0, 1, 8));
    fresh.bus->AddController(std::make_unique<CKdv2xController>(c.address, false, fresh.bus.get(), &fresh.idle, "KDV20"));
    ASSERT_TRUE(fresh.bus->SendCommand(c.address, "RESET", &op));
    EXPECT_EQ(fresh.line.QvBaud(), 19200) << "the settings wait for the reply";
    EXPECT_TRUE(fresh.bus->RescanAfterReset());
    EXPECT_EQ(fresh.bus->RescanAddressZero(), c.addressZero);
    ASSERT_TRUE(fresh.RunUntil([&] { return fresh.line.QvBaud() == 9600; }));
    // The simulator was declared after the harness and is destroyed before it, so the bus is ended
    // here while the simulator still exists.
    fresh.bus.reset();
  }
}

// An error means the port stays as it is, though the re-scan already asked for is not withdrawn.
// Port and simulator are put into 7O1 together, so that the error reply can be read and the
// unchanged format can be checked.
TEST_F(DriverTest, AnErrorReplyToResetKeepsThePort) {
  auto& sim = Sim();
  sim.ErrorOnce(1, "busy");
  Add<CKdv2xController>(0, "KDV20");
  ASSERT_TRUE(h.bus->ChangePortSettings(0, 9600, 1, 1, 7));
  sim.SetFormat(sim::LineFormat::k7O1);
  ASSERT_TRUE(h.bus->SendCommand(0, "RESET", &op));
  ASSERT_TRUE(h.RunUntil([&] { return !op.events.empty(); }));
  EXPECT_EQ(op.events[0].rfind("error:1:", 0), 0u);
  EXPECT_EQ(h.line.QvFormat(), sim::LineFormat::k7O1);
  EXPECT_TRUE(h.bus->IsRescanPending()) << "the re-scan still follows";
}

// The command is sent with the default address 0, and the 3 typed ahead of it picks the
// controller. After the reply the driver, the lists copied from it and the lines it writes all use
// 7.
TEST_F(DriverTest, AnAddressChangeTakesEffectOnItsReply) {
  auto& sim = Sim(3);
  sim.Reply("MO", {"MO=1"});
  auto& kdv = Add<CKdv2xController>(3, "KDV21");
  ASSERT_TRUE(Send("3ADDR=7"));
  EXPECT_EQ(kdv.GetAddress(), 7);
  auto list = kdv.CopyCommandList();
  ASSERT_NE(list, nullptr);
  // The address is part of each copied list, so a list copied before the change would not follow
  // it.
  EXPECT_EQ(list->GetAddress(), 7);
  ASSERT_TRUE(Send("MO", 7));
  EXPECT_EQ(h.line.Received().back(), "7MO");
  EXPECT_EQ(op.events.back(), "answer:MO=1\r|1\r");
}

// On a model without the P, EnterProgramMode is refused, and a typed PROGRAM is an ordinary
// command: it does not turn the mode on, and its time-out stays under the two seconds of program
// mode.
TEST_F(DriverTest, ProgramModeBelongsToThePModels) {
  Sim().SetSilent(true);
  auto& plain = Add<CKdv2xController>(0, "KDV20");
  EXPECT_FALSE(plain.EnterProgramMode(&op));
  const std::uint64_t listed = TimeToTimeout("PROGRAM");
  EXPECT_FALSE(plain.InProgramMode());
  EXPECT_LT(listed, 2000u);
}

// The mode is entered and left by the command itself, even though the silent simulator never
// confirms either. LIST waits between 2000 and 2100 ms inside the mode and longer than that
// outside it, so the same command shows which rule applies.
TEST_F(DriverTest, InProgramModeEveryLineWaitsTwoSeconds) {
  Sim().SetSilent(true);
  auto& p = Add<CKdv2xController>(0, "KDV20P");
  ASSERT_TRUE(p.EnterProgramMode(&op));
  ASSERT_TRUE(h.RunUntil([&] { return !op.events.empty(); }, 5000));
  EXPECT_TRUE(p.InProgramMode());
  const std::uint64_t inProgram = TimeToTimeout("LIST");
  EXPECT_GE(inProgram, 2000u);
  EXPECT_LT(inProgram, 2100u);
  TimeToTimeout("EXIT");
  EXPECT_FALSE(p.InProgramMode());
  EXPECT_GT(TimeToTimeout("LIST"), 2100u) << "the command list's time-out again";
}

struct ListedFigureCase {
  std::string family;
  std::string model;
  std::string text;    // as an operation sends it
  std::string listed;  // the name whose figures it takes
};

// The shipped lists' commands whose names end in digits (TUNE2 and the
// like), which the command text splits into a name and an index, and
// register arrays, whose index is no part of their name.
std::vector<ListedFigureCase> ListedFigureCases(CControllerBus& bus) {
  // Each case holds its own copy of the names, because the lists they come from are freed at the
  // end of each pass.
  std::vector<ListedFigureCase> cases;
  // The family picks the command list, the model is the name a driver of that family is created
  // with.
  for (const auto& [family, model] : {std::pair<std::string, std::string>{"KDV2xx", "KDV20P"}, {"TQN3x", "TQN31"}}) {
    const std::unique_ptr<CParameters> list = bus.CreateCommandList(family, 0);
    for (const CParameter* p = list->GetFirst(); p; p = list->GetNext(p)) {
      const std::string& name = p->GetName();
      // back() on an empty name would be undefined, so emptiness is tested first. These names are
      // complete as listed, and text and listed are therefore the same.
      if (!name.empty() && std::isdigit(static_cast<unsigned char>(name.back())))
        cases.push_back({family, model, name, name});
    }
  }
  // Here the digits are an index, so the listed name ends before the first of them: XA12 is looked
  // up as XA and VPAR5 as VPAR.
  for (const char* text : {"XA12", "CB22", "VPAR5", "MS1", "DATA5", "CHECKSUM1"})
    cases.push_back({"KDV2xx", "KDV20P", text, std::string(text).substr(0, std::string(text).find_first_of("0123456789"))});
  for (const char* text : {"CB22", "RX31", "MS2"})
    cases.push_back({"TQN3x", "TQN31", text, std::string(text).substr(0, std::string(text).find_first_of("0123456789"))});
  return cases;
}

// A silent controller shows the time-out a command was sent with.
TEST_F(DriverTest, ACommandWaitsTheTimeOutItsListedNameGives) {
  // One silent simulator serves both drivers. They share the bus at addresses 0 and 1, which is
  // how each case reaches its own family.
  Sim().SetSilent(true);
  auto& kdv = Add<CKdv2xController>(0, "KDV20P");
  auto& tq = Add<CTQx3xController>(1, "TQN31");
  const std::vector<ListedFigureCase> cases = ListedFigureCases(*h.bus);
  // Guards against a walk through the lists that finds nothing, which would leave the loop below
  // testing the register arrays alone. Those are not counted, as their text and listed name
  // differ.
  ASSERT_GE(std::count_if(cases.begin(), cases.end(), [](const auto& c) { return c.text == c.listed; }), 3)
      << "TUNE2, TUNE3 and TUNE4 at least";
  for (const ListedFigureCase& c : cases) {
    SCOPED_TRACE(c.family + " " + c.text);
    const std::unique_ptr<CParameters> list = h.bus->CreateCommandList(c.family, 0);
    const CParameter* listed = list->Find(c.listed);
    ASSERT_NE(listed, nullptr);
    const std::uint8_t address = c.family == "KDV2xx" ? kdv.GetAddress() : tq.GetAddress();
    const std::size_t before = op.events.size();
    // Taken before sending, so a command held back by the delay of the one before would measure
    // too long and break the upper bound of 50 ms over the listed time-out.
    const std::uint64_t start = h.clock.TickMs();
    ASSERT_TRUE(h.bus->SendCommand(address, c.text, &op));
    ASSERT_TRUE(h.RunUntil([&] { return op.events.size() > before && !h.bus->IsBusy(); }, 60000));
    EXPECT_EQ(op.events.back().rfind("timeout:", 0), 0u) << op.events.back();
    const std::uint64_t waited = h.clock.TickMs() - start;
    EXPECT_GE(waited, static_cast<std::uint64_t>(listed->GetTimeout()));
    EXPECT_LT(waited, static_cast<std::uint64_t>(listed->GetTimeout()) + 50);
    // Its post-command delay passes before the next command goes.
    h.RunFor(listed->GetDelay() + 5);
  }
}

// GO is already answered when the message comes in unasked, yet the first one still goes to its
// requester, as a part. That uses up the link: the second message goes to the idle requester only.
TEST_F(DriverTest, EndOfProgramReachesTheOperationThatStartedItOnce) {
  auto& sim = Sim();
  sim.Reply("GO", {"OK"});
  Add<CKdv2xController>(0, "KDV22P");
  ASSERT_TRUE(Send("GO"));
  h.line.Inject("End of program\r");
  h.RunFor(3);
  h.line.Inject("End of program\r");
  h.RunFor(3);
  EXPECT_EQ(std::count(op.events.begin(), op.events.end(), "part:End of program\r"), 1);
  EXPECT_EQ(h.idle.events.back(), "answer:End of program\r|End of program\r");
}

// Without a requester the command depends on something else to run it, and since nothing of the
// kind is installed here the call is refused. With a requester the driver takes the command
// itself.
TEST_F(DriverTest, ASingleByteCommandWithoutOwnerNeedsTheOperationLayer) {
  auto& kdv = Add<CKdv2xController>(0, "KDV20");
  EXPECT_FALSE(kdv.Halt(nullptr)) << "nothing installed to run it";
  EXPECT_TRUE(kdv.Halt(&op));
}

// Each call returns a list of its own, set to the address asked for. An unknown family gives null
// and no message to the user, so the caller has to test the pointer.
TEST_F(DriverTest, CommandListsAreCopiedPerFamily) {
  EXPECT_NE(h.bus->CreateCommandList("KDV2xx", 4), nullptr);
  EXPECT_NE(h.bus->CreateCommandList("TQN3x", 4), nullptr);
  EXPECT_NE(h.bus->CreateCommandList("TQW35x", 4), nullptr);
  EXPECT_EQ(h.bus->CreateCommandList("LDV1xx", 4), nullptr);
  auto list = h.bus->CreateCommandList("KDV2xx", 4);
  EXPECT_EQ(list->GetAddress(), 4);
  EXPECT_TRUE(h.questions.Texts().empty());
}

// The folder is changed after the fixture has set it, so no list is found there. One message comes
// from adding the driver and one from the direct call: a failed read is not remembered. Commands
// still work without the list.
TEST_F(DriverTest, AMissingCommandListIsToldEachTimeAndDefaultsServe) {
  platform::SetProgramFolder(testing::TempDir());
  auto& sim = Sim();
  sim.Reply("PR", {"PR=5"});
  Add<CKdv2xController>(0, "KDV20");
  h.bus->CreateCommandList("KDV2xx", 0);
  int messages = 0;
  for (const auto& t : h.questions.Texts()) messages += t == "Couldn't read commandlist for controller";
  EXPECT_EQ(messages, 2);
  ASSERT_TRUE(Send("PR"));
  EXPECT_EQ(op.events.back(), "answer:PR=5\r|5\r");
}

// The family comes from the model name alone, and the driver needs no bus for it. A name that is
// neither TQN nor TQW, such as XYZ, falls into TQW35x.
TEST_F(DriverTest, TQx3xFamiliesFollowTheModel) {
  struct Case {
    const char *model, *family;
  };
  for (const Case c : {Case{"TQN31", "TQN3x"}, Case{"TQN3x", "TQN3x"}, Case{"TQW35B", "TQW35x"},
                       Case{"TQW35x", "TQW35x"}, Case{"XYZ", "TQW35x"}}) {
    CTQx3xController driver(0, false, nullptr, nullptr, c.model);
    EXPECT_EQ(driver.GetFamily(), c.family) << c.model;
  }
}

// RX32 sets the number of raw bytes that the following MR1=4 brings; both are queued without
// waiting in between. The block must arrive as one event of 300 bytes and the rest as an ordinary
// line.
TEST_F(DriverTest, TQx3xUploadArrivesInOneBlockAndTheNextChecksumCoversIt) {
  struct Case {
    std::uint8_t address;
    bool checksum;
    const char* written;
  };
  // MR1=4 sums to 0x141, hence the digits 41; an address 2 ahead of it adds 0x32 and makes them
  // 73.
  for (const Case c : {Case{0, false, "MR1=4"}, Case{0, true, "MR1=441"}, Case{2, false, "2MR1=4"},
                       Case{2, true, "2MR1=473"}}) {
    SCOPED_TRACE(c.written);
    LinkHarness fresh;
    fresh.MakeBus();
    std::string image;
    // 300 steps of 7 modulo the prime 251 pass through every value from 0 to 250, so zero bytes,
    // CR and LF all occur inside the block and must not split it.
    for (int i = 0; i < 300; ++i) image += static_cast<char>((i * 7) % 251);
    sim::SimController sim(c.address);
    sim.SetChecksumMode(c.checksum);
    sim.Reply("RX32=", {"OK"});
    // Image and OK form one scripted line, so in checksum mode the digits at its end are computed
    // over the image bytes too. A driver that summed only the OK would report a checksum error.
    sim.Reply("MR1=4", {image + "OK"});
    fresh.line.Attach(sim);
    fresh.bus->AddController(
        std::make_unique<CTQx3xController>(c.address, c.checksum, fresh.bus.get(), &fresh.idle, "TQN31"));
    RecordingRequester upload;
    ASSERT_TRUE(fresh.bus->SendCommand(c.address, "RX32=300", &upload));
    ASSERT_TRUE(fresh.bus->SendCommand(c.address, "MR1=4", &upload));
    // Three events are due: the OK to RX32, the block and the OK after it.
    ASSERT_TRUE(fresh.RunUntil([&] { return upload.events.size() >= 3 && !fresh.bus->IsBusy(); }, 5000));
    EXPECT_EQ(fresh.line.Received().back(), c.written);
    std::vector<std::string> blocks;
    for (const auto& e : upload.events)
      if (e.rfind("binary:", 0) == 0) blocks.push_back(e);
    EXPECT_EQ(blocks, std::vector<std::string>{"binary:300"});
    EXPECT_EQ(upload.events.back(), "answer:OK\r|OK\r");
    // Ends the bus before the requester and the simulator, which were declared after the harness
    // and are destroyed first.
    fresh.bus.reset();
  }
}

TEST_F(DriverTest, TQx3xUploadCommandInProgramModeIsAProgramLine) {
  // The count of an earlier upload is still set; the line is stored, not answered with a block.
  auto& sim = Sim();
  sim.Reply("RX32=", {"OK"});
  sim.Reply("PROGRAM", {"OK"});
  sim.Reply("MR1=4", {"OK"});
  Add<CTQx3xController>(0, "TQN31");
  ASSERT_TRUE(Send("RX32=300"));
  ASSERT_TRUE(Send("PROGRAM"));
  // If the count still applied here, the driver would take the OK for the first bytes of a block
  // of 300 and no answer would come.
  ASSERT_TRUE(Send("MR1=4"));
  EXPECT_EQ(op.events.back(), "answer:OK\r|OK\r");
}

// A count of two thousand million is acknowledged by the controller but not taken up by the
// driver, so the reply to MR1=4 is read as a plain line and no block of that size is awaited.
TEST_F(DriverTest, TQx3xHugeUploadCountsAreNotArmed) {
  auto& sim = Sim();
  sim.Reply("MR1=4", {"MR1=4"});
  sim.Reply("RX32=", {"OK"});
  Add<CTQx3xController>(0, "TQN31");
  ASSERT_TRUE(Send("RX32=2000000000"));
  ASSERT_TRUE(Send("MR1=4"));
  EXPECT_EQ(op.events.back(), "answer:MR1=4\r|4\r");
}

// The count of 2 turns CB22=10 into the start of a download. Each byte goes out at once and is
// logged in hex, and the second one ends the mode although the controller has not answered yet.
TEST_F(DriverTest, TQx3xSingleByteDownload) {
  auto& sim = Sim();
  sim.Reply("RX32=", {"OK"});
  sim.Reply("CB22=10", {});
  auto& tq = Add<CTQx3xController>(0, "TQW35A");
  ASSERT_TRUE(Send("RX32=2"));
  ASSERT_TRUE(h.bus->SendCommand(0, "CB22=10", &op));
  EXPECT_TRUE(tq.InSingleByteMode());
  EXPECT_TRUE(h.bus->IsBinaryMode());
  // Cleared so that the log holds nothing but what the bytes below write.
  h.log.Clear();
  EXPECT_TRUE(h.bus->QueueByte(0, 'a', &op));
  EXPECT_TRUE(h.bus->IsBinaryMode());
  EXPECT_TRUE(h.bus->QueueByte(0, '\x7F', &op));
  EXPECT_FALSE(tq.InSingleByteMode());
  EXPECT_FALSE(h.bus->IsBinaryMode());
  const std::string log = h.log.Read();
  EXPECT_NE(log.find("Binary - Send: 61\r\n"), std::string::npos);
  EXPECT_NE(log.find("Binary - Send: 7F\r\n"), std::string::npos);
  // Outside the mode a byte is queued like a command. It stays in the queue because CB22=10 is
  // still waiting for its answer.
  EXPECT_TRUE(h.bus->QueueByte(0, 'b', &other));
  EXPECT_EQ(tq.QueuedCount(), 1u) << "queued again, behind the download";
}

// A download stopped by its operation sends no more bytes: later commands must not go out as bytes.
TEST_F(DriverTest, TQx3xDownloadWhoseOperationGoesLeavesSingleByteMode) {
  auto& sim = Sim();
  sim.Reply("RX32=", {"OK"});
  sim.Reply("CB22=10", {});
  auto& tq = Add<CTQx3xController>(0, "TQN31");
  ASSERT_TRUE(Send("RX32=3"));
  ASSERT_TRUE(h.bus->SendCommand(0, "CB22=10", &op));
  ASSERT_TRUE(h.bus->QueueByte(0, 'a', &op));
  // Only the requester that started the download may end it; forgetting a different one must not
  // cut it off.
  h.bus->ForgetMachine(&other);
  EXPECT_TRUE(tq.InSingleByteMode()) << "another operation's end leaves the download alone";
  h.bus->ForgetMachine(&op);
  EXPECT_FALSE(tq.InSingleByteMode());
  EXPECT_FALSE(h.bus->IsBinaryMode());
  EXPECT_TRUE(h.bus->QueueByte(0, 'b', &other));
  EXPECT_EQ(tq.QueuedCount(), 1u) << "queued as a command";
}

// Each byte starts the wait for the answer afresh. 9000 ms pass before each of the two bytes and
// 9990 after the last without a timeout, and it then comes within another 100 ms, so about ten
// seconds count from the last byte and not from the command.
TEST_F(DriverTest, TQx3xDownloadWaitsForItsAnswerOnlyAsLongAsBytesFlow) {
  auto& sim = Sim();
  sim.Reply("RX32=", {"OK"});
  sim.Reply("CB22=10", {});
  Add<CTQx3xController>(0, "TQN30");
  ASSERT_TRUE(Send("RX32=2"));
  ASSERT_TRUE(h.bus->SendCommand(0, "CB22=10", &op));
  h.RunFor(9000);
  h.bus->QueueByte(0, 'a', &op);
  h.RunFor(9000);
  h.bus->QueueByte(0, 'b', &op);
  h.RunFor(9990);
  // The single event up to here is the OK to RX32.
  EXPECT_EQ(op.events.size(), 1u) << "18 s of download are not cut short";
  ASSERT_TRUE(h.RunUntil([&] { return op.events.size() == 2; }, 100));
  EXPECT_EQ(op.events.back(), "timeout:CB22=10");
}

// Without a count from RX32 there is nothing to tell when the bytes would end, so the same command
// is sent and answered like any other.
TEST_F(DriverTest, TQx3xDownloadWithoutACountStaysOutOfSingleByteMode) {
  Sim().Reply("CB22=10", {"Y"});
  auto& tq = Add<CTQx3xController>(0, "TQN30");
  ASSERT_TRUE(Send("CB22=10"));
  EXPECT_FALSE(tq.InSingleByteMode());
  EXPECT_FALSE(h.bus->IsBinaryMode());
  EXPECT_EQ(op.events.back(), "answer:Y\r|Y\r");
}

// The missing functions fail in different ways, and callers must not rely on the return value
// alone: SetPos shows a message and still returns true, QueryMode and SetMode return false, and
// SetAddress leaves the address at 0. SaveSetup succeeds and gives its requester an empty answer
// at once, so an operation waiting for one can go on.
TEST_F(DriverTest, TQx3xSlotsItDoesNotHave) {
  auto& tq = Add<CTQx3xController>(0, "TQN30");
  EXPECT_TRUE(tq.SetPos(5, &op));
  EXPECT_TRUE(h.questions.Saw("SetPos\r\nNot implemented!"));
  EXPECT_EQ(tq.EndProgramSign(), "");
  EXPECT_TRUE(h.questions.Saw("EndProgramSign\r\nNot implemented!"));
  tq.SetAddress(9);
  EXPECT_TRUE(h.questions.Saw("SetAddress\r\nNot implemented!"));
  EXPECT_EQ(tq.GetAddress(), 0);
  EXPECT_FALSE(tq.QueryMode(&op));
  EXPECT_FALSE(tq.SetMode(2, &op));
  EXPECT_TRUE(tq.SaveSetup(&op));
  EXPECT_EQ(op.events, std::vector<std::string>{"answer:|"});
}

// The query is an empty line, so the simulator's reply is scripted under the empty command and the
// last line received is empty.
TEST_F(DriverTest, TQx3xProgramStatusIsABareLine) {
  Sim().Reply("", {"0"});
  Add<CTQx3xController>(0, "TQN30");
  ASSERT_TRUE(h.bus->QueryProgramStatus(0, &op));
  ASSERT_TRUE(h.RunUntil([&] { return !op.events.empty(); }));
  EXPECT_EQ(h.line.Received().back(), "");
}

// Away from address 0 the port keeps its settings until the reply has come in at the old rate. The
// log line confirms that code 3 means 19200 baud and leaves the line at seven data bits with odd
// parity.
TEST_F(DriverTest, TQx3xBaudAtAnotherAddressWaitsForTheReply) {
  auto& sim = Sim(4);
  sim.Reply("BAUD=3", {"OK"});
  Add<CTQx3xController>(4, "TQN30");
  ASSERT_TRUE(h.bus->SendCommand(4, "BAUD=3", &op));
  EXPECT_EQ(h.line.QvBaud(), 9600);
  EXPECT_FALSE(h.bus->RescanAfterReset());
  ASSERT_TRUE(h.RunUntil([&] { return h.line.QvBaud() == 19200; }));
  EXPECT_NE(h.log.Read().find("Port 1 Baud 19200 Parity Odd StopBits 1 Databits 7"), std::string::npos);
}

// In this family the reply to CHS=1 is handed on with its digits still attached, as OK9A, where
// the KDV2x driver checks and removes them. Checking starts with the next command: PR goes out as
// PRA2 and its answer arrives without digits.
TEST_F(DriverTest, TQx3xChecksumModeOnAndOff) {
  auto& sim = Sim();
  sim.Reply("PR", {"PR=3"});
  auto& tq = Add<CTQx3xController>(0, "TQN31");
  ASSERT_TRUE(Send("CHS=1"));
  EXPECT_EQ(op.events.back(), "answer:OK" + linetext::ChecksumDigits("OK") + "\r|OK" +
                                  linetext::ChecksumDigits("OK") + "\r")
      << "the family takes the reply to its switch as it is";
  EXPECT_TRUE(tq.GetChecksumMode());
  ASSERT_TRUE(Send("PR"));
  EXPECT_EQ(h.line.Received().back(), "PR" + linetext::ChecksumDigits("PR"));
  EXPECT_EQ(op.events.back(), "answer:PR=3\r|3\r");
  ASSERT_TRUE(Send("CHS=0"));
  EXPECT_FALSE(tq.GetChecksumMode());
  ASSERT_TRUE(Send("PR"));
  EXPECT_EQ(h.line.Received().back(), "PR");
}

// The address follows a typed ADDR= and its reply, even though SetAddress on this driver changes
// nothing.
TEST_F(DriverTest, TQx3xAddressChangeByTypedCommand) {
  Sim(2).Reply("MO", {"MO=1"});
  auto& tq = Add<CTQx3xController>(2, "TQW35Q");
  ASSERT_TRUE(Send("2ADDR=11"));
  EXPECT_EQ(tq.GetAddress(), 11);
}

// As with the KDV2x, a change at address 0 moves the port on writing, before any reply; the
// simulator here is silent. The re-scan is asked for address 0 and not as one after a reset.
TEST_F(DriverTest, TQx3xBaudAtAddressZeroReopensAtOnce) {
  Sim().SetSilent(true);
  Add<CTQx3xController>(0, "TQN30");
  ASSERT_TRUE(h.bus->SendCommand(0, "BAUD=3", &op));
  EXPECT_EQ(h.line.QvBaud(), 19200);
  EXPECT_EQ(h.line.QvFormat(), sim::LineFormat::k7O1);
  EXPECT_FALSE(h.bus->RescanAfterReset());
  EXPECT_TRUE(h.bus->RescanAddressZero());
}

}  // namespace
