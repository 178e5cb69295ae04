/*
 * Checks the simulated KDV2x at two levels. The first fixture talks to the controller directly and
 * compares the exact reply bytes, with delay, baud and format where they matter; the second puts
 * it on a pseudo-terminal, where the port's own settings decide what gets through. Within a test
 * the exchanges build on each other, so their order is part of what is checked.
 */
#include "tests/sim/SimKdv2x.h"

#include <gtest/gtest.h>

#include "tests/sim/QvPort.h"
#include "tests/sim/SimLine.h"
#include "tests/sim/SimSaid.h"
#include "tests/support/TestClock.h"

namespace sim {
namespace {

class SimTestKdv2x : public ::testing::Test {
protected:
  // Declared before the controller, so the clock is there first and goes last.
  testing_support::TestClock clock;
  SimKdv2x kdv;
};

TEST_F(SimTestKdv2x, DriverCommandsInOrder) {
  // One running conversation: the refused MO=9 and the PROGSTAT replies around GO and H depend on
  // the lines before them. BAUD=6 is the code for the 9600 8N1 it starts in.
  Talk(kdv, {
                {"", "Y\r"},
                {"PROGSTAT", "PROGSTAT=0\r"},
                {"VE", "KDV20P V1.00\r"},
                {"MO", "MO=2\r"},
                {"MO=0", "OK\r"},
                {"MO", "MO=0\r"},
                {"MO=9", "E12:Value out of range\r"},
                {"EP", "EP=0\r"},
                {"EP=1", "OK\r"},
                {"EP", "EP=1\r"},
                {"GO", "OK\r"},
                {"PROGSTAT", "PROGSTAT=1\r"},
                {"LINE", "LINE=0\r"},
                {"H", "OK\r"},
                {"PROGSTAT", "PROGSTAT=0\r"},
                {"MS0", "OK\r"},
                {"MS1", "OK\r"},
                {"MS2", "OK\r"},
                {"MS3", "E11:Index out of range\r"},
                {"MS", "E11:Index out of range\r"},
                {"CHS", "CHS=0\r"},
                {"ADDR", "ADDR=0\r"},
                {"BAUD", "BAUD=6\r"},
                {"PR", "PR=4000\r"},
                {"WHAT", "E10:Unknown command\r"},
            });
  kdv.SetFirmware("KDV2x 4.02");
  kdv.SetExecutingLine(17);
  Talk(kdv, {{"VE", "KDV2x 4.02\r"}, {"LINE", "LINE=17\r"}});
}

// The recipe tuning's identification sends a twentieth of its longest
// sample time, 1..30 ms: the controller takes all of them.
TEST_F(SimTestKdv2x, TakesEverySampleTimeTheIdentificationSends) {
  // The two ends of the range: 1 / 20 = 0.05 and 30 / 20 = 1.50. The value reads back with the
  // digits it was sent with.
  Talk(kdv, {{"STIME=0.05", "OK\r"}, {"STIME=1.50", "OK\r"}, {"STIME", "STIME=1.50\r"}});
}

TEST_F(SimTestKdv2x, TheTestsOwnAnswerComesFirst) {
  // A scripted reply wins even over AP, which has a handler of its own; MO, not scripted, is still
  // simulated.
  kdv.Reply("PR", {"PR=77"});
  kdv.Reply("AP", {"AP=123"});
  Talk(kdv, {{"PR", "PR=77\r"}, {"AP", "AP=123\r"}, {"MO", "MO=2\r"}});
}

// What a profile capture sends, in its order: the motor moves the scan distance from
// where SP put it, SCAN answers once the recording is done, and ARM gives three lines a
// sample (the two channels, velocity first, then the counts moved) and its status.
TEST_F(SimTestKdv2x, AScanMovesTheMotorAndArmAnswersWhatItRecorded) {
  Talk(kdv, {{"AP", "AP=0\r"}, {"ARM", "ARM=0\r"}, {"SP=-500", "OK\r"}, {"AP", "AP=-500\r"},
             {"SCANDIST=1000", "OK\r"}, {"SCANREL=1", "OK\r"}, {"SCANSN=4", "OK\r"},
             {"SCANSN=2001", "E12:Value out of range\r"}, {"ST=250.0000", "OK\r"}, {"VM=1000", "OK\r"},
             {"AC=10000", "OK\r"}});
  // Hear shows the delay, and 4 * 250 = 1000 ms proves that the refused SCANSN=2001 left the 4 in
  // place. The full move needs 100 + 900 + 100 = 1100 ms, so the last sample, at 750 ms, has 50 +
  // 650 = 700 counts, yet AP then reads the end of the move, -500 + 1000 = 500.
  const std::vector<SimController::Transmission> scan = kdv.Hear("SCAN=12");
  ASSERT_EQ(scan.size(), 1u);
  EXPECT_EQ(scan[0].bytes, "OK\r");
  EXPECT_EQ(scan[0].delayMs, 1000u) << "4 samples 250 ms apart";
  // Up to speed in 100 ms and 50 counts, then 250 counts a sample.
  Talk(kdv, {{"AP", "AP=500\r"},
             {"ARM", "0\r10\r0\r1000\r0\r200\r1000\r0\r450\r1000\r0\r700\rARM=0\r"},
             {"SCANREL=0", "OK\r"}, {"SCANDIST=0", "OK\r"}, {"SCAN=5", "OK\r"}, {"AP", "AP=0\r"}});
  // Back to 0 and at rest within the recording: the torque before the position error,
  // with some friction while it moves.
  Talk(kdv, {{"ARM", "-512\r-10\r0\r-51\r0\r-200\r460\r10\r-450\r0\r0\r-500\rARM=0\r"}});
}

TEST_F(SimTestKdv2x, ProgramModeStoresTheLinesAndListReturnsThem) {
  // The empty line and "!" are answered like program lines but not stored, as LIST shows.
  // PROGSTAT=0 proves that the stored GO started nothing.
  Talk(kdv, {
                {"PROGRAM", "OK\r"},
                {"XA1=5", "Y\r"},
                {"GO", "Y\r"},  // a program line, not a run
                {"", "Y\r"},
                {"!", "Y\r"},
                {"EXIT", "OK\r"},
                {"PROGSTAT", "PROGSTAT=0\r"},
                {"LIST", "XA1=5\rGO\rENDP\r"},
                {"XA1", "XA1=10000\r"},  // not executed in program mode
            });
  EXPECT_EQ(kdv.Program(), (std::vector<std::string>{"XA1=5", "GO"}));
  EXPECT_TRUE(kdv.SavedProgram().empty());
  // Storing lines changes only the working program; MS1 is what copies it to the saved one.
  Said(kdv, "MS1");
  EXPECT_EQ(kdv.SavedProgram(), kdv.Program());
}

TEST_F(SimTestKdv2x, OnlyThePModelsHaveProgramMode) {
  SimKdv2x plain("KDV20");
  // Program mode hangs on the last letter of the model name. LIST still answers without it, with
  // the end mark alone.
  Talk(plain, {{"PROGRAM", "E10:Unknown command\r"}, {"LIST", "ENDP\r"}, {"!", "KDV20 ADDR=0\r"}});
  EXPECT_FALSE(plain.InProgramMode());
}

TEST_F(SimTestKdv2x, EndOfProgramComesUnprompted) {
  Said(kdv, "GO");
  EXPECT_EQ(SaidUnprompted(kdv), "");
  kdv.EndProgram();
  EXPECT_EQ(SaidUnprompted(kdv), "End of program\r");
  // The message is handed out once: taking it empties the queue.
  EXPECT_EQ(SaidUnprompted(kdv), "");
  EXPECT_EQ(Said(kdv, "PROGSTAT"), "PROGSTAT=0\r");
}

TEST_F(SimTestKdv2x, ChecksumSwitchAcknowledgesInTheNewMode) {
  EXPECT_EQ(Said(kdv, "CHS=1"), Signed("OK") + "\r");
  EXPECT_TRUE(kdv.ChecksumMode());
  EXPECT_EQ(Said(kdv, "PROGSTAT"), "E9\r");  // no digits: refused, and never signed
  EXPECT_EQ(Said(kdv, Signed("PROGSTAT")), Signed("PROGSTAT=0") + "\r");
  EXPECT_EQ(Said(kdv, Signed("CHS=0")), "OK\r");
  EXPECT_FALSE(kdv.ChecksumMode());
  EXPECT_EQ(Said(kdv, "CHS=2"), "E12:Value out of range\r");
  EXPECT_FALSE(kdv.ChecksumMode());
}

TEST_F(SimTestKdv2x, RestoreAndDefaultsAnswerThePromptInTheModeTheyLeave) {
  // MR brings back the mode saved with MS0, SD switches checksum mode off.
  Said(kdv, "CHS=1");
  // PR and the checksum mode are both changed after MS0, so MR has to bring back each of them. The
  // reply is signed again: 59 is the ASCII code of "Y" in hex.
  Said(kdv, Signed("PR=1000"));
  Said(kdv, Signed("MS0"));
  Said(kdv, Signed("CHS=0"));
  Said(kdv, "PR=2000");
  EXPECT_EQ(Said(kdv, "MR"), "Y59\r");
  EXPECT_TRUE(kdv.ChecksumMode());
  EXPECT_EQ(kdv.Store().Value("PR"), "1000");
  EXPECT_EQ(Said(kdv, Signed("SD")), "Y\r");
  EXPECT_FALSE(kdv.ChecksumMode());
  EXPECT_EQ(kdv.Store().Value("PR"), "4000");
  // SD resets the working values but not what MS0 saved, so a second MR finds checksum mode on
  // again.
  EXPECT_EQ(Said(kdv, "MR"), "Y59\r");
}

TEST_F(SimTestKdv2x, NewAddressAfterTheAcknowledgement) {
  SimKdv2x three("KDV21P", 3);
  // With an address other than 0, a command without the right prefix gets silence, not an error.
  // The reply to ADDR=7 is the last one given to the prefix 3.
  Talk(three, {
                  {"PROGSTAT", ""},
                  {"3ADDR=7", "OK\r"},
                  {"3PROGSTAT", ""},
                  {"7PROGSTAT", "PROGSTAT=0\r"},
                  {"7ADDR=256", "E12:Value out of range\r"},
                  {"7ADDR", "ADDR=7\r"},
              });
}

TEST_F(SimTestKdv2x, BaudCodesAnswerInTheNewSettings) {
  struct BaudCase {
    const char* code;
    int baud;
    LineFormat format;
  };
  // Codes 2 to 4 and 6 to 8 cover the same three rates, first in 7O1 and then in 8N1.
  const BaudCase cases[] = {
      {"2", 9600, LineFormat::k7O1},  {"3", 19200, LineFormat::k7O1}, {"4", 38400, LineFormat::k7O1},
      {"6", 9600, LineFormat::k8N1},  {"7", 19200, LineFormat::k8N1}, {"8", 38400, LineFormat::k8N1},
  };
  for (const BaudCase& c : cases) {
    SCOPED_TRACE(c.code);
    SimKdv2x controller("KDV22P", 4);
    const auto said = controller.Hear(std::string("4BAUD=") + c.code);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].bytes, "OK\r");
    EXPECT_EQ(said[0].baud, c.baud);
    EXPECT_EQ(said[0].format, c.format);
    EXPECT_EQ(controller.Baud(), c.baud);
    EXPECT_EQ(Said(controller, "4BAUD"), std::string("BAUD=") + c.code + "\r");
  }
  // The codes beside the valid ones, an empty value, and a valid digit doubled; a refusal must
  // leave rate and format alone.
  for (const char* bad : {"BAUD=5", "BAUD=9", "BAUD=", "BAUD=66"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(Said(kdv, bad), "E12:Value out of range\r");
    EXPECT_EQ(kdv.Baud(), 9600);
    EXPECT_EQ(kdv.Format(), LineFormat::k8N1);
  }
}

class SimTestKdv2xLine : public ::testing::Test {
protected:
  // port takes its path from line, so line must be declared before it. Attach waits for the body,
  // when kdv has been constructed.
  SimTestKdv2xLine() : port(line.SlavePath()) {
    port.Configure(B9600, LineFormat::k8N1);
    line.Attach(kdv);
  }

  testing_support::TestClock clock;
  SimLine line;
  QvPort port;
  SimKdv2x kdv;
};

TEST_F(SimTestKdv2xLine, BaudChangeHeardAlthoughQvReopenedBeforeTheSimLooked) {
  // QV writes BAUD and re-opens its port at once, before the line is serviced.
  port.Write("BAUD=3\r");
  // The controller is still at 9600 8N1 when the line first looks. SimLine also tries the port's
  // settings from the Service before, so the command is heard, and the answer goes out at the new
  // 19200.
  port.Configure(B19200, LineFormat::k7O1);
  EXPECT_EQ(port.Reply(line), "OK\r");
  port.Write("PROGSTAT\r");
  EXPECT_EQ(port.Reply(line), "PROGSTAT=0\r");
  port.Configure(B9600, LineFormat::k8N1);
  port.Write("PROGSTAT\r");
  // The controller may still hear this through those earlier settings, but its answer leaves at
  // 19200 and WriteDue drops it for a port at 9600.
  EXPECT_EQ(port.Quiet(line), "");
}

TEST_F(SimTestKdv2xLine, ResetAnswersThenBootsSilentIntoNineSixHundredEightNOne) {
  port.Write("BAUD=3\r");
  port.Configure(B19200, LineFormat::k7O1);
  ASSERT_EQ(port.Reply(line), "OK\r");
  port.Write("RESET\r");
  EXPECT_EQ(port.Reply(line), "OK\r");  // still at 19200 7O1
  port.Configure(B9600, LineFormat::k8N1);
  port.Write("PROGSTAT\r");
  EXPECT_EQ(port.Quiet(line), "");
  // Silence after 499 ms and an answer after one more pin the end of the boot to a single tick.
  clock.Advance(499);
  port.Write("PROGSTAT\r");
  EXPECT_EQ(port.Quiet(line), "");
  clock.Advance(1);
  port.Write("PROGSTAT\r");
  EXPECT_EQ(port.Reply(line), "PROGSTAT=0\r");
  EXPECT_EQ(kdv.Count("PROGSTAT"), 1);  // the booting controller heard none of the others
}

TEST_F(SimTestKdv2xLine, EndOfProgramReachesQvWithoutACommand) {
  kdv.SetChecksumMode(true);
  port.Write(Signed("GO") + "\r");
  ASSERT_EQ(port.Reply(line), Signed("OK") + "\r");
  // No command follows here: Service itself collects what the controller says unasked, signed
  // because checksum mode is on.
  kdv.EndProgram();
  EXPECT_EQ(port.Reply(line), Signed("End of program") + "\r");
}

}  // namespace
}  // namespace sim
