/*
 * Checks what controllers of both families reply when a host looks for them with an empty command,
 * "!" or EXIT. The first tests hand lines straight to one controller, covering checksum mode,
 * addresses and program mode. The last two go through a SimLine and a port, where turn-taking on
 * the bus and parity also shape what arrives. There the test clock must be advanced by hand before
 * a further controller's reply can be read.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/sim/QvPort.h"
#include "tests/sim/SimKdv2x.h"
#include "tests/sim/SimLine.h"
#include "tests/sim/SimSaid.h"
#include "tests/sim/SimTQx3x.h"
#include "tests/support/TestClock.h"

namespace sim {
namespace {

std::string Line(const std::string& text) { return text + "\r"; }
// The checksum digits go before the CR, so "OK" becomes "OK9A" and then the CR.
std::string SignedLine(const std::string& text) { return Signed(text) + "\r"; }

TEST(SimTestIdentification, ScanProbesWithoutChecksum) {
  SimKdv2x kdv("KDV20P");
  Talk(kdv, {
                {"", "Y\r"},
                {"!", "KDV20P ADDR=0\r"},
                {"!21", "KDV20P ADDR=0\r"},
                {"EXIT", "OK\r"},
            });
}

// The identification probe is answered even unsigned, but the reply is signed. EXIT needs its
// digits: its characters add up to 0x13A, hence 3A.
TEST(SimTestIdentification, ScanProbesInChecksumMode) {
  SimKdv2x kdv("KDV22P");
  kdv.SetChecksumMode(true);
  Talk(kdv, {
                {"", "E9\r"},  // short and unsigned, so it reads as the checksum hint
                {"!", SignedLine("KDV22P ADDR=0")},
                {"!21", SignedLine("KDV22P ADDR=0")},
                {"EXIT3A", SignedLine("OK")},
                {"EXIT", "E9\r"},
            });
}

// "5" reaches the controller but is unsigned, so it gets the error. In "535" the last two digits
// are the checksum of "5", character code 0x35. Lines for address 0 or 7 get silence, except the
// broadcast "!".
TEST(SimTestIdentification, AddressedProbesAndTheDetectionsEmptyCommand) {
  SimTQx3x tq("TQN31", 5);
  tq.SetChecksumMode(true);
  Talk(tq, {
               {"", ""},
               {"5", "E9\r"},
               {"535", SignedLine("Y")},  // the empty command at address 5 in checksum form
               {"!", SignedLine("TQN31 ADDR=5:CHS=1")},
               {"5!", SignedLine("TQN31 ADDR=5:CHS=1")},
               {"7!", ""},
               {"7", ""},
           });
  SimTQx3x plain("TQW35A", 12);
  Talk(plain, {{"12", "Y\r"}, {"12!", "TQW35A ADDR=12:CHS=0\r"}});
}

TEST(SimTestIdentification, ShortAddressConfirmation) {
  // "1!" and its checksum digits 52: address 1 answers, address 123 does not.
  SimKdv2x one("KDV21P", 1);
  one.SetChecksumMode(true);
  SimKdv2x long123("KDV21P", 123);
  EXPECT_EQ(Said(one, "1!52"), SignedLine("KDV21P ADDR=1"));
  EXPECT_EQ(Said(long123, "1!52"), "");
  EXPECT_EQ(Said(long123, "123!"), "KDV21P ADDR=123\r");
}

// "4!" is the telling probe: an empty command yields "Y" outside program mode too. The program
// must end up empty because probes are not stored as program lines.
TEST(SimTestIdentification, InProgramModeTheProbesGetThePromptUntilExit) {
  std::vector<std::unique_ptr<SimFamilyController>> controllers;
  controllers.push_back(std::make_unique<SimKdv2x>("KDV20P", 4));
  controllers.push_back(std::make_unique<SimTQx3x>("TQN30", 4));
  for (const auto& owned : controllers) {
    SCOPED_TRACE(owned->Model());
    EXPECT_EQ(Said(*owned, "4PROGRAM"), "OK\r");
    EXPECT_EQ(Said(*owned, "4"), "Y\r");
    EXPECT_EQ(Said(*owned, "4!"), "Y\r");
    EXPECT_EQ(Said(*owned, "4EXIT"), "OK\r");
    EXPECT_EQ(Said(*owned, "4!").substr(0, owned->Model().size()), owned->Model());
    EXPECT_TRUE(owned->Program().empty());
  }
}

class SimTestIdentificationLine : public ::testing::Test {
protected:
  // The port opens the path the line provides, so line has to be declared before port.
  SimTestIdentificationLine() : port(line.SlavePath()) { port.Configure(B9600, LineFormat::k8N1); }

  testing_support::TestClock clock;
  SimLine line;
  QvPort port;
};

TEST_F(SimTestIdentificationLine, SeveralControllersAnswerOneBroadcastInTurn) {
  SimKdv2x three("KDV20P", 3);
  SimTQx3x one("TQN31", 1);
  // The port talks 8N1, so this controller is set to match; otherwise it could not read the
  // broadcast.
  one.SetFormat(LineFormat::k8N1);
  SimKdv2x seven("KDV22", 7);
  seven.SetChecksumMode(true);
  line.Attach(three);
  line.Attach(one);
  line.Attach(seven);

  port.Write("!\r");
  EXPECT_EQ(port.Reply(line), "KDV20P ADDR=3\r");
  // The second reply must not appear before the clock moves on by one turn; replies follow in the
  // order of attachment.
  EXPECT_EQ(port.Quiet(line), "");
  clock.Advance(SimLine::kTurnMs);
  EXPECT_EQ(port.Reply(line), "TQN31 ADDR=1:CHS=0\r");
  clock.Advance(SimLine::kTurnMs);
  EXPECT_EQ(port.Reply(line), SignedLine("KDV22 ADDR=7"));

  port.Write("\r");  // address 0: nobody here
  EXPECT_EQ(port.Quiet(line), "");
  port.Write("7!\r");
  EXPECT_EQ(port.Reply(line), SignedLine("KDV22 ADDR=7"));
  // The later "7!" was addressed elsewhere, so only the broadcast counts.
  EXPECT_EQ(three.Count("!"), 1);
}

TEST_F(SimTestIdentificationLine, SevenOddControllerHearsOnlyTheSilenceProbe) {
  SimTQx3x tq("TQW35Q");  // 7O1 as after a reset
  line.Attach(tq);
  port.Write("!\r");  // '!' from an 8N1 port breaks its parity
  EXPECT_EQ(port.Quiet(line), "");
  // "!" is 0x21 with two bits set, so odd parity adds the eighth bit and gives 0xA1. CR has three
  // bits set and needs no change.
  port.Write("\xA1\r");
  EXPECT_EQ(port.Reply(line), CarryToQv(Line("TQW35Q ADDR=0:CHS=0"), LineFormat::k7O1, LineFormat::k8N1));
  port.Write("\r");
  EXPECT_EQ(port.Reply(line), "\xD9\r");  // "Y" with its parity bit where QV sees an eighth bit
  port.Configure(B9600, LineFormat::k7O1);
  port.Write("!\r");
  EXPECT_EQ(port.Reply(line), "TQW35Q ADDR=0:CHS=0\r");
}

}  // namespace
}  // namespace sim
