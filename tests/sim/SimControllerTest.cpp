/*
 * Checks how a simulated controller picks, signs, delays or withholds its reply to one received
 * line. Most tests fill the reply table or set a switch, pass a line through Said and compare the
 * bytes that come back, CR included. State carries over between lines on the same controller, so
 * the order of the expectations matters wherever a failure fires once or noise is pending.
 * Commands() and Count() show separately what was understood, which can differ from what was
 * answered.
 */
#include "tests/sim/SimController.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/sim/SimSaid.h"

namespace sim {
namespace {

// The shared controller sits at address 0, so lines without address digits reach it. Tests for
// other addresses build their own.
class SimTestController : public ::testing::Test {
protected:
  SimTestController() { controller.Reply("PROGSTAT", {"PROGSTAT=0"}); }
  SimController controller;
};

// The exact key "MO=7" wins over "MO=", which catches the other values such as "MO=2". "MO"
// without "=" matches neither.
TEST_F(SimTestController, AnswersFromTheTable) {
  controller.Reply("MO=", {"OK"});
  controller.Reply("MO=7", {"SEVEN"});
  controller.Reply("LIST", {"A=1", "B=2"});
  EXPECT_EQ(Said(controller, "PROGSTAT"), "PROGSTAT=0\r");
  EXPECT_EQ(Said(controller, "MO=2"), "OK\r");
  EXPECT_EQ(Said(controller, "MO=7"), "SEVEN\r");
  EXPECT_EQ(Said(controller, "LIST"), "A=1\rB=2\r");
  EXPECT_EQ(Said(controller, "MO"), "E10:Unknown command\r");
  EXPECT_EQ(Said(controller, ""), "");
}

// The leading digits are read as one number: "15PROGSTAT" is for address 15, not for address 5
// behind a stray 1. A line without digits counts as address 0.
TEST_F(SimTestController, AnswersOnlyItsOwnAddress) {
  SimController five(5);
  five.Reply("PROGSTAT", {"PROGSTAT=1"});
  EXPECT_EQ(Said(five, "PROGSTAT"), "");
  EXPECT_EQ(Said(five, "15PROGSTAT"), "");
  EXPECT_EQ(Said(five, "5PROGSTAT"), "PROGSTAT=1\r");
  EXPECT_EQ(Said(controller, "5PROGSTAT"), "");
  EXPECT_EQ(five.Commands(), std::vector<std::string>{"PROGSTAT"});
}

// The checksum is the low byte of the character sum, address included: "12MO=2" adds up to 0x16E,
// hence 6E. The reply is signed the same way, "OK" giving 9A.
TEST_F(SimTestController, ChecksumModeChecksStripsAndSigns) {
  SimController twelve(12);
  twelve.SetChecksumMode(true);
  twelve.Reply("MO=2", {"OK"});
  EXPECT_EQ(Said(twelve, "12MO=26E"), "OK9A\r");
  EXPECT_EQ(Said(twelve, "12MO=26F"), "E9:Checksum error35\r");
  EXPECT_EQ(Said(twelve, "12MO=2"), "E9:Checksum error35\r");
  EXPECT_EQ(twelve.Commands(), std::vector<std::string>{"MO=2"});

  SimController zero;
  zero.SetChecksumMode(true);
  zero.Reply("", {"Y"});
  // One character cannot hold two checksum digits, so "0" fails instead of passing as address 0
  // with an empty command.
  EXPECT_EQ(Said(zero, "0"), "E9:Checksum error35\r");
  EXPECT_EQ(Said(zero, ""), "E9:Checksum error35\r");
  EXPECT_TRUE(zero.Commands().empty());
  EXPECT_EQ(Said(zero, "00"), "Y59\r");  // the empty command and its checksum
}

TEST_F(SimTestController, ChecksumDigitsComeOffBeforeTheAddress) {
  // "1263" is address 12 with the checksum of "12", not address 126.
  SimController twelve(12);
  twelve.SetChecksumMode(true);
  twelve.Reply("", {"Y"});
  EXPECT_EQ(Said(twelve, "1263"), "Y59\r");
  EXPECT_EQ(Said(twelve, "12ZZ"), "E9:Checksum error35\r");
  EXPECT_EQ(twelve.Commands(), std::vector<std::string>{""});
}

struct SwitchCase {
  const char* legend;
  std::function<void(SimController&)> set;
  std::string first;
  std::string second;
};

TEST_F(SimTestController, FailureSwitches) {
  const SwitchCase cases[] = {
      {"silent", [](SimController& c) { c.SetSilent(true); }, "", ""},
      {"error once", [](SimController& c) { c.ErrorOnce(17, "Busy"); }, "E17:Busy\r", "PROGSTAT=0\r"},
      {"error always", [](SimController& c) { c.ErrorAlways(17, "Busy"); }, "E17:Busy\r", "E17:Busy\r"},
      {"warning once", [](SimController& c) { c.WarningOnce(3, "Hot"); }, "W3:Hot\rPROGSTAT=0\r",
       "PROGSTAT=0\r"},
      {"warning always", [](SimController& c) { c.WarningAlways(3, "Hot"); }, "W3:Hot\rPROGSTAT=0\r",
       "W3:Hot\rPROGSTAT=0\r"},
      {"warning only", [](SimController& c) { c.WarningOnlyFor("PROGSTAT", 3, "Value clipped"); },
       "W3:Value clipped\r", "W3:Value clipped\r"},
      {"warning only for another command", [](SimController& c) { c.WarningOnlyFor("PRM", 3, "Value clipped"); },
       "PROGSTAT=0\r", "PROGSTAT=0\r"},
      {"noise", [](SimController& c) { c.NoiseBeforeNextReply("\x07#"); }, "\x07#PROGSTAT=0\r",
       "PROGSTAT=0\r"},
  };
  // Each case gets a fresh controller, so no switch leaks into the next one. The second reply
  // tells a failure that fires once from one that stays until Heal.
  for (const SwitchCase& c : cases) {
    SCOPED_TRACE(c.legend);
    SimController sim;
    sim.Reply("PROGSTAT", {"PROGSTAT=0"});
    c.set(sim);
    EXPECT_EQ(Said(sim, "PROGSTAT"), c.first);
    EXPECT_EQ(Said(sim, "PROGSTAT"), c.second);
    EXPECT_EQ(sim.Count("PROGSTAT"), 2);  // heard even when it does not answer
    sim.Heal();
    EXPECT_EQ(Said(sim, "PROGSTAT"), "PROGSTAT=0\r");
  }
}

// An empty line gets no reply here, so it must not use up the pending noise.
TEST_F(SimTestController, NoiseWaitsForAReply) {
  controller.NoiseBeforeNextReply("~~");
  EXPECT_EQ(Said(controller, ""), "");
  EXPECT_EQ(Said(controller, "PROGSTAT"), "~~PROGSTAT=0\r");
}

TEST_F(SimTestController, LateRepliesCarryTheirDelay) {
  controller.SetLate(300);
  // Calls Hear directly because the delay is a field of the transmission, not part of its bytes.
  const auto said = controller.Hear("PROGSTAT");
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0].delayMs, 300u);
}

}  // namespace
}  // namespace sim
