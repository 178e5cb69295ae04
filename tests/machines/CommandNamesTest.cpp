/*
 * Checks that messages to the user name a command as it was written, without the checksum digits
 * and address it carries on the wire. Each case readies a simulated controller in checksum mode to
 * stay silent, refuse or warn, then runs a page read or a single command through the Rig. The test
 * then looks at both ends: the command as the controller understood it, and the text the user was
 * shown.
 */
#include <gtest/gtest.h>

#include <functional>

#include "machines/CMachineGetParameters.h"
#include "machines/CMachineSingleCommand.h"
#include "parameters/CParameters.h"
#include "tests/machines/OperationTestKit.h"
#include "tests/machines/ParameterTestKit.h"

namespace {

// The operations against one controller, and what they report to.
struct Rig {
  // The set and the answer belong to the rig, since the read goes on using them after Start
  // returns. True means the read ended, done or failed, within the limit.
  bool ReadPage(int page = 8) {
    set = t.Bus()->CopyCommandList(address);
    set->GetParameters(page, &answer, true)->Start();
    return t.RunUntil([&] { return answer.Ended(); }, 20000);
  }
  // Has no answer to wait for, so the end of the command is seen by the machines falling idle.
  bool Single(const std::string& command) {
    auto* single = new CMachineSingleCommand(t.Bus(), address);
    single->SetCommand(command);
    single->Start();
    return t.RunUntilIdle();
  }

  optest::OperationHarness t;
  optest::InstalledTransfers transfers;
  optest::RecordingAnswer answer;
  std::unique_ptr<CParameters> set;
  std::uint8_t address = 0;
};

// A controller in checksum mode, at address 0 or 3: its commands carry the
// digits and the address on the wire, and the messages that name a command
// name it as written, with neither.
struct NamedCase {
  const char* legend;
  std::uint8_t address;
  std::function<void(sim::SimKdv2x&)> controller;
  std::function<bool(Rig&)> run;  // true once it ended
  const char* understood;         // as the controller read it: its checksum held
  const char* message;
};

void PrintTo(const NamedCase& c, std::ostream* out) { *out << c.legend; }

class CommandNames : public ::testing::TestWithParam<NamedCase> {
protected:
  Rig rig;
};

TEST_P(CommandNames, AMessageNamesTheCommandAsWritten) {
  const NamedCase& c = GetParam();
  rig.address = c.address;
  // The controller is added at the case's address before anything asks for it, because ReadPage
  // copies the command list of that address.
  sim::SimKdv2x& kdv = rig.t.Kdv(c.address, "KDV20P", true);
  c.controller(kdv);
  ASSERT_TRUE(c.run(rig));
  // A count of exactly one also shows that the command was not repeated after the silence, refusal
  // or warning.
  EXPECT_EQ(kdv.Count(c.understood), 1) << "with its checksum: " << ::testing::PrintToString(rig.t.Wire());
  EXPECT_TRUE(rig.t.h.questions.Saw(c.message)) << ::testing::PrintToString(rig.t.h.questions.Texts());
}

INSTANTIATE_TEST_SUITE_P(
    Messages, CommandNames,
    ::testing::Values(
        NamedCase{"ValueWithoutAnswer", 0, [](sim::SimKdv2x& kdv) { kdv.Reply("ZD", {}); },
                  [](Rig& r) { return r.ReadPage(); }, "ZD", "No response from controller for: \"ZD\""},
        NamedCase{"WarnedValue", 0, [](sim::SimKdv2x& kdv) { kdv.WarningOnlyFor("HM", 3, "Value clipped"); },
                  [](Rig& r) { return r.ReadPage(); }, "HM",
                  "'HM' resulted in the following:\r\nWarning: 'W3:Value clipped'\r\n"},
        NamedCase{"SingleCommandWithoutAnswer", 0, [](sim::SimKdv2x& kdv) { kdv.Reply("SZ", {}); },
                  [](Rig& r) { return r.Single("SZ"); }, "SZ", "Timeout after: \"SZ\""},
        NamedCase{"RefusedAddress", 0, [](sim::SimKdv2x& kdv) { kdv.Reply("ADDR", {"E17:out of range"}); },
                  [](Rig& r) { return r.Single("ADDR"); }, "ADDR",
                  "'ADDR' resulted in the following:\r\nError: 'E17:out of range'\r\n"},
        NamedCase{"SingleCommandAtAnAddress", 3, [](sim::SimKdv2x& kdv) { kdv.Reply("KF", {}); },
                  [](Rig& r) { return r.Single("KF"); }, "KF", "Timeout after: \"KF\""},
        NamedCase{"RefusedAtAnAddress", 3, [](sim::SimKdv2x& kdv) { kdv.Reply("KF", {"E17:out of range"}); },
                  [](Rig& r) { return r.Single("KF"); }, "KF",
                  "'KF' resulted in the following:\r\nError: 'E17:out of range'\r\n"},
        NamedCase{"WarnedValueAtAnAddress", 3,
                  [](sim::SimKdv2x& kdv) { kdv.WarningOnlyFor("HM", 3, "Value clipped"); },
                  [](Rig& r) { return r.ReadPage(); }, "HM",
                  "'HM' resulted in the following:\r\nWarning: 'W3:Value clipped'\r\n"},
        NamedCase{"OldFirmwareGapAtAnAddress", 3,
                  [](sim::SimKdv2x& kdv) {
                    // The whole list is refused, so the read turns to single elements, and these
                    // stay silent. IP1 is the first of them to be missed and the one the message
                    // names.
                    kdv.Reply("IP", {"E10:Unknown command"});
                    for (int i = 1; i <= 9; ++i) kdv.Reply("IP" + std::to_string(i), {});
                  },
                  [](Rig& r) { return r.ReadPage(2); }, "IP1",
                  "The controller firmware is an old version.\r\nThe parameter \"IP1\" is not supported.\r\n"
                  "The other parameters will be read."}),
    [](const auto& info) { return std::string(info.param.legend); });

}  // namespace
