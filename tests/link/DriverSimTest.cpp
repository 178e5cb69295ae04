// The drivers against the simulated KDV2x and TQx3x controllers, found by a scan.
#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "link/CController.h"
#include "link/CTQx3xController.h"
#include "platform/Files.h"
#include "tests/link/LinkTestKit.h"
#include "tests/sim/SimKdv2x.h"
#include "tests/sim/SimTQx3x.h"

namespace {

using linktest::LinkHarness;
using linktest::RecordingRequester;

class DriverSimTest : public ::testing::Test {
protected:
  // The program folder is process-wide and outlives the fixture, which is why the destructor sets
  // it back to empty for the tests that follow.
  DriverSimTest() { platform::SetProgramFolder(QV_BUILD_PROGRAM_DIR); }
  ~DriverSimTest() override { platform::SetProgramFolder(""); }

  // Attaches the simulator first, because the bus made here starts scanning at once. On return the
  // scan is over and has found exactly one controller; the limit of 5000 ms runs on the harness
  // clock.
  void ScanFor(sim::SimController& controller) {
    h.line.Attach(controller);
    h.MakeBus(nullptr, nullptr, true);
    ASSERT_TRUE(h.RunUntil([&] { return !h.bus->IsScanning(); }, 5000));
    ASSERT_EQ(h.bus->GetControllerList().size(), 1u);
  }
  // Counts the events before sending, so that an event raised inside SendCommand is not missed. It
  // returns once something new was recorded and the bus is idle; the new event may be an error or
  // a timeout, so callers check its text.
  bool Send(const std::string& text, std::uint8_t address = 0) {
    const std::size_t before = op.events.size();
    if (!h.bus->SendCommand(address, text, &op)) return false;
    return h.RunUntil([&] { return op.events.size() > before && !h.bus->IsBusy(); }, 5000);
  }

  // Declared before the harness so that it outlives the bus, which may still report to it while
  // being destroyed.
  RecordingRequester op;
  LinkHarness h;
};

// Only the start of each PR answer is compared, as the figure belongs to the simulator. The last
// check shows that the digits are gone from the wire: in checksum mode the line would have been
// PRA2.
TEST_F(DriverSimTest, Kdv2xChecksumModeOnAndOff) {
  sim::SimKdv2x kdv("KDV21P", 0);
  ScanFor(kdv);
  ASSERT_TRUE(Send("CHS=1"));
  EXPECT_TRUE(h.bus->GetChecksumMode(0));
  ASSERT_TRUE(Send("PR"));
  EXPECT_EQ(op.events.back().rfind("answer:PR=", 0), 0u) << op.events.back();
  ASSERT_TRUE(Send("CHS=0"));
  EXPECT_FALSE(h.bus->GetChecksumMode(0));
  ASSERT_TRUE(Send("PR"));
  EXPECT_EQ(op.events.back().rfind("answer:PR=", 0), 0u) << op.events.back();
  EXPECT_EQ(h.line.Received().back(), "PR");
}

// At address 0 the port has changed by the time SendCommand returns. The scan starts later, so the
// test first waits for it to begin; waiting only for its end would succeed at once.
TEST_F(DriverSimTest, Kdv2xBaudChangeIsFoundAgainAtTheNewRate) {
  sim::SimKdv2x kdv("KDV20", 0);
  ScanFor(kdv);
  ASSERT_TRUE(h.bus->SendCommand(0, "BAUD=7", &op));
  EXPECT_EQ(h.line.QvBaud(), 19200);
  ASSERT_TRUE(h.RunUntil([&] { return h.bus->IsScanning(); }, 2000));
  ASSERT_TRUE(h.RunUntil([&] { return !h.bus->IsScanning(); }, 5000));
  EXPECT_EQ(h.bus->GetModel(0), "KDV20");
  EXPECT_EQ(h.line.QvBaud(), 19200);
}

// BAUD=6 takes a 7O1 controller to 8N1. However the controller answers it,
// QV's port is where the controller went when the command ends, and the next
// command, sent right then as an operation would, is answered.
TEST_F(DriverSimTest, ThePortFollowsTheSwitchToEightBitsAtAnyAddressHoweverItIsAnswered) {
  using Form = sim::SimFamilyController::BaudAnswer;
  struct Answered {
    Form form;
    const char* name;
  };
  const Answered forms[] = {
      {Form::kInOldSettings, "answered in 7O1"},
      {Form::kInNewSettings, "answered in 8N1"},
      {Form::kNone, "not answered"},
  };
  for (const char* model : {"KDV20", "TQN31"}) {
    for (const std::uint8_t address : {0, 3}) {
      for (const Answered& answered : forms) {
        SCOPED_TRACE(std::string(model) + " at " + std::to_string(address) + ", " + answered.name);
        // Declared ahead of the harness, so the bus and its line are destroyed before the
        // simulator attached to them.
        std::unique_ptr<sim::SimFamilyController> controller;
        if (model[0] == 'T') {
          controller = std::make_unique<sim::SimTQx3x>(model, address);
        } else {
          controller = std::make_unique<sim::SimKdv2x>(model, address);
        }
        // The switch can only be seen from the former settings, so the simulator starts in 7O1 and
        // the scan has to find it there.
        controller->SetFormat(sim::LineFormat::k7O1);
        LinkHarness line;
        line.line.Attach(*controller);
        line.MakeBus(nullptr, nullptr, true);
        ASSERT_TRUE(line.RunUntil([&] { return !line.bus->IsScanning(); }, 5000));
        ASSERT_EQ(line.line.QvFormat(), sim::LineFormat::k7O1);
        controller->AnswerBaud(answered.form);
        RecordingRequester user;
        std::optional<sim::LineFormat> formatAtEnd;
        // Runs while the BAUD command is ending: it records the port's format at that moment and
        // sends VE at once. The early return on the second event keeps the answer to VE from
        // sending another VE.
        user.onEvent = [&](const std::string&) {
          if (formatAtEnd) return;
          formatAtEnd = line.line.QvFormat();
          EXPECT_TRUE(line.bus->SendCommand(address, "VE", &user));
        };
        // Held as the program send holds it: the re-scan that BAUD asks for waits.
        ASSERT_TRUE(line.bus->Lock(address, &user));
        ASSERT_TRUE(line.bus->SendCommand(address, "BAUD=6", &user));
        // The first event ends BAUD, whether as an answer or otherwise, and the second is the
        // reply to the VE sent from the callback.
        ASSERT_TRUE(line.RunUntil([&] { return user.events.size() == 2; }, 5000));
        EXPECT_EQ(controller->Format(), sim::LineFormat::k8N1);
        EXPECT_EQ(formatAtEnd, sim::LineFormat::k8N1) << user.events.front();
        EXPECT_EQ(user.events.back(), "answer:" + std::string(model) + " V1.00\r|" + model + " V1.00\r");
      }
    }
  }
}

// The LF of an answer in the former settings crosses after the port has switched, and reads
// there with its eighth bit set: it still ends its line, and the re-scan finds the controller
// where it went.
TEST_F(DriverSimTest, AnAnswerInTheFormerSettingsLeavesTheLineWhereTheControllerWent) {
  for (const char* end : {"\r", "\r\n"}) {
    SCOPED_TRACE(std::string(end) == "\r" ? "CR" : "CR LF");
    sim::SimTQx3x tqx("TQN31", 3);
    tqx.SetLineEnd(end);
    LinkHarness line;
    // Pacing gives each character its time on the line, so the LF can still be under way when the
    // port switches. LF is 0x0A with two bits set, so odd parity adds a one and 8N1 reads 0x8A;
    // CR, 0x0D, has three bits set and arrives unchanged.
    line.line.PaceAt(9600);
    line.line.Attach(tqx);
    line.MakeBus(nullptr, nullptr, true);
    ASSERT_TRUE(line.RunUntil([&] { return !line.bus->IsScanning(); }, 5000));
    ASSERT_EQ(line.line.QvFormat(), sim::LineFormat::k7O1);
    tqx.AnswerBaud(sim::SimFamilyController::BaudAnswer::kInOldSettings);
    RecordingRequester user;
    ASSERT_TRUE(line.bus->SendCommand(3, "BAUD=6", &user));
    // Waits for the start of the re-scan before waiting for its end, since the bus is not yet
    // scanning right after the command.
    ASSERT_TRUE(line.RunUntil([&] { return line.bus->IsScanning(); }, 5000));
    ASSERT_TRUE(line.RunUntil([&] { return !line.bus->IsScanning(); }, 5000));
    EXPECT_EQ(line.line.QvFormat(), sim::LineFormat::k8N1);
    user.events.clear();
    ASSERT_TRUE(line.bus->SendCommand(3, "VE", &user));
    ASSERT_TRUE(line.RunUntil([&] { return !user.events.empty() && !line.bus->IsBusy(); }, 5000));
    EXPECT_EQ(user.events.front(), "answer:TQN31 V1.00\r|TQN31 V1.00\r");
  }
}

// "##" takes a TQx3x back to 9600 baud 7O1 after its prompt, and no re-scan follows it:
// QV's port goes along on the prompt, and stays where it was when the controller let it pass.
TEST_F(DriverSimTest, TheLineFollowsADefaultsResetOnlyWhereTheControllerTookIt) {
  for (const bool taken : {true, false}) {
    SCOPED_TRACE(taken ? "taken" : "left unanswered");
    sim::SimTQx3x tqx("TQN31", 3);
    LinkHarness line;
    line.line.Attach(tqx);
    line.MakeBus(nullptr, nullptr, true);
    ASSERT_TRUE(line.RunUntil([&] { return !line.bus->IsScanning(); }, 5000));
    // Simulator and port are both moved by hand to 19200 8N1, away from the 9600 7O1 of the reset.
    // Otherwise a reset that was taken and one that was ignored would leave the same settings.
    tqx.SetBaud(19200);
    tqx.SetFormat(sim::LineFormat::k8N1);
    ASSERT_TRUE(line.bus->ChangePortSettings(1, 19200, 0, 1, 8));
    if (!taken) tqx.SilentFrom("##");
    RecordingRequester user;
    ASSERT_TRUE(line.bus->SendCommand(3, "##", &user));
    ASSERT_TRUE(line.RunUntil([&] { return !user.events.empty() && !line.bus->IsBusy(); }, 5000));
    // Ends the silence only after the command is over, so that the VM below can be answered in
    // both rounds.
    tqx.Heal();
    EXPECT_EQ(line.line.QvBaud(), taken ? 9600 : 19200);
    EXPECT_EQ(line.line.QvFormat(), taken ? sim::LineFormat::k7O1 : sim::LineFormat::k8N1);
    user.events.clear();
    // A real exchange shows that both ends agree on the settings, which the port's own figures
    // cannot.
    ASSERT_TRUE(line.bus->SendCommand(3, "VM", &user));
    ASSERT_TRUE(line.RunUntil([&] { return !user.events.empty() && !line.bus->IsBusy(); }, 5000));
    EXPECT_EQ(user.events.front().rfind("answer:VM=", 0), 0u) << user.events.front();
  }
}

TEST_F(DriverSimTest, Kdv2xResetIsFoundAgainAfterItsBoot) {
  sim::SimKdv2x kdv("KDV22", 0);
  ScanFor(kdv);
  ASSERT_TRUE(h.bus->SendCommand(0, "RESET", &op));
  ASSERT_TRUE(h.RunUntil([&] { return h.bus->IsScanning(); }, 5000));
  // The limit is longer than for the other scans because the controller does not answer until it
  // has booted.
  ASSERT_TRUE(h.RunUntil([&] { return !h.bus->IsScanning(); }, 30000));
  EXPECT_EQ(h.bus->GetModel(0), "KDV22");
}

// A real controller answers its step tests when they are over: here after
// a second of its own time each.
TEST_F(DriverSimTest, StepTestsAnsweredAfterASecondReachTheirRequester) {
  sim::SimKdv2x kdv("KDV20P", 0);
  kdv.Store().Set("STIME", std::nullopt, "5.0");  // 201 samples: 1005 ms
  ScanFor(kdv);
  for (const char* test : {"TUNE2", "TUNE3=201", "TUNE4"}) {
    SCOPED_TRACE(test);
    op.events.clear();
    // The elapsed time is the harness clock's, not real time. A command given up too early would
    // fail twice: with less than 1000 ms elapsed and with a timeout event in place of the answer.
    const std::uint64_t start = h.clock.TickMs();
    ASSERT_TRUE(h.bus->SendCommand(0, test, &op));
    ASSERT_TRUE(h.RunUntil([&] { return !op.events.empty() && !h.bus->IsBusy(); }, 60000));
    EXPECT_GE(h.clock.TickMs() - start, 1000u);
    EXPECT_EQ(op.events, std::vector<std::string>{"answer:OK\r|OK\r"});
  }
}

TEST_F(DriverSimTest, TQx3xUploadInChecksumMode) {
  sim::SimTQx3x tq("TQN30", 0);
  // The image uses all eight bits of a byte, which a line with seven data bits could not carry.
  tq.SetFormat(sim::LineFormat::k8N1);
  std::vector<std::uint8_t> image(300);
  // The cast keeps the low byte, so i = 20 gives 260 and stores 4. The byte at i = 1 is 13, a CR
  // in the middle of the block that must not be taken for the end of a line.
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 13);
  tq.SetProgramImage(image);
  ScanFor(tq);
  ASSERT_TRUE(Send("CHS=1"));
  ASSERT_TRUE(h.bus->GetChecksumMode(0));
  ASSERT_TRUE(Send("RX31=" + std::to_string(sim::SimTQx3x::kProgramAddress)));
  ASSERT_TRUE(Send("RX32=300"));
  op.events.clear();
  ASSERT_TRUE(Send("MR1=4"));
  EXPECT_EQ(h.line.Received().back(), "MR1=441");
  // Guards the index below: with fewer than two events size() - 2 would wrap round to a huge
  // number.
  ASSERT_GE(op.events.size(), 2u);
  EXPECT_EQ(op.events[op.events.size() - 2], "binary:300");
  // Starting from 0u makes the sum an unsigned that does not wrap at 256; the controller reports
  // the full sum as well.
  const unsigned sum = std::accumulate(image.begin(), image.end(), 0u);
  EXPECT_EQ(op.events.back(), "answer:chs=" + std::to_string(sum) + "\r|" + std::to_string(sum) + "\r")
      << "the line after the block passes its checksum";
}

TEST_F(DriverSimTest, TQx3xSingleByteDownload) {
  sim::SimTQx3x tq("TQW35A", 0);
  tq.SetFormat(sim::LineFormat::k8N1);
  ScanFor(tq);
  const std::string program = "\x01\x02\x7F\x10";
  ASSERT_TRUE(Send("RX32=" + std::to_string(program.size())));
  // Sent without waiting for a reply: the count from RX32 puts the driver into binary mode as soon
  // as the command is written, and the controller answers only after the last byte.
  ASSERT_TRUE(h.bus->SendCommand(0, "CB22=10", &op));
  ASSERT_TRUE(h.bus->IsBinaryMode());
  for (const char byte : program) {
    ASSERT_TRUE(h.bus->QueueByte(0, byte, &op));
    h.RunFor(51);
  }
  // The fourth byte reaches the count set with RX32, and that alone ends binary mode; no closing
  // command is sent.
  EXPECT_FALSE(h.bus->IsBinaryMode());
  ASSERT_TRUE(h.RunUntil([&] { return !h.bus->IsBusy(); }, 2000));
  EXPECT_EQ(tq.LastDownload(), (std::vector<std::uint8_t>{1, 2, 0x7F, 0x10}));
  // The sum is 1 + 2 + 127 + 16 = 146. The answer spans two lines, and its value is everything
  // after the first equals sign, the second line included.
  EXPECT_EQ(op.events.back(), "answer:chs=146\rY\r|146\rY\r");
}

}  // namespace
