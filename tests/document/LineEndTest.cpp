// Controllers that end their lines CR LF or LF CR: the scan finds them and
// the reads they answer by name take their answers, as with CR alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "document/CMachineSendProgram.h"
#include "tests/document/TransferTestKit.h"
#include "tests/machines/OperationTestKit.h"
#include "tests/machines/ParameterTestKit.h"

namespace {

enum class Read { kScanKdv20P, kScanTqn31, kPosition, kRegisterElement, kProgramSendMode };

struct LineEndCase {
  std::string name;
  Read read;
  std::string end;
  // Where the scanned controller sits, and whether it sums its lines.
  int address = 0;
  bool checksum = false;
};

void PrintTo(const LineEndCase& c, std::ostream* os) { *os << c.name; }

const std::vector<std::string> kProgramLines = {"MA=100", "WT=50", "JP0"};

class LineEnds : public ::testing::TestWithParam<LineEndCase> {
protected:
  // The controller the read goes to; the scan's have no driver yet.
  sim::SimController& Controller(const LineEndCase& c) {
    if (c.read == Read::kScanKdv20P) return Attached(std::make_unique<sim::SimKdv2x>("KDV20P", c.address), c);
    if (c.read == Read::kScanTqn31) {
      auto tqx = std::make_unique<sim::SimTQx3x>("TQN31", c.address);
      tqx->SetFormat(sim::LineFormat::k8N1);
      return Attached(std::move(tqx), c);
    }
    sim::SimKdv2x& kdv = t.Kdv();
    kdv.Reply("AP", {"AP=-1234"});
    kdv.Store().Set("XV", 9, "4321");
    return kdv;
  }
  sim::SimController& Attached(std::unique_ptr<sim::SimController> controller, const LineEndCase& c) {
    controller->SetChecksumMode(c.checksum);
    scanned = std::move(controller);
    t.h.line.Attach(*scanned);
    return *scanned;
  }

  // The read runs to its end; true when its answer was taken.
  bool Taken(const LineEndCase& c) {
    switch (c.read) {
      case Read::kScanKdv20P: return Found("KDV20P", c.address);
      case Read::kScanTqn31: return Found("TQN31", c.address);
      case Read::kPosition: return Answered("AP", "answer:AP=-1234\r|-1234\r");
      case Read::kRegisterElement: return Answered("XV9", "answer:XV9=4321\r|4321\r");
      case Read::kProgramSendMode: return ProgramSent();
    }
    return false;
  }
  bool Found(const std::string& model, int address) {
    t.Bus()->RequestRescan(false, false);
    const bool ended = t.RunUntil([&] { return !t.Bus()->IsRescanPending() && !t.Bus()->IsScanning(); }, 10000);
    const auto at = static_cast<std::uint8_t>(address);
    return ended && t.Bus()->HasController(at) && t.Bus()->GetModel(at) == model;
  }
  bool Answered(const std::string& command, const std::string& heard) {
    op.events.clear();
    if (!t.Bus()->SendCommand(0, command, &op)) return false;
    return t.RunUntil([&] { return !op.events.empty(); }) && op.events == std::vector<std::string>{heard};
  }
  // The mode read before the send answers "MO=0"; the program goes out only once it is taken.
  bool ProgramSent() {
    t.h.line.ClearReceived();
    auto* send = new CMachineSendProgram(t.Bus(), 0, "MA=100\r\nWT=50\r\nJP0\r\n", &view, options);
    send->Start();
    if (!t.RunUntilIdle(30000)) return false;
    const auto& wire = t.Wire();
    return std::find(wire.begin(), wire.end(), "JP0") != wire.end() && t.kdvs.front()->Program() == kProgramLines;
  }

  optest::OperationHarness t;
  optest::InstalledTransfers transfers;
  transfertest::RecordingWindows windows;
  transfertest::RecordingView view;
  ProgramFlowOptions options;
  linktest::RecordingRequester op;
  std::unique_ptr<sim::SimController> scanned;
};

// Twice with the case's end: the LF after one answer's CR leads the next line.
TEST_P(LineEnds, EveryAnswerIsTakenAndThenCrOnlyLinesStillAre) {
  const LineEndCase& c = GetParam();
  sim::SimController& controller = Controller(c);
  for (const std::string& end : {c.end, c.end, std::string("\r")}) {
    controller.SetLineEnd(end);
    EXPECT_TRUE(Taken(c)) << (end == "\r" ? "with CR alone" : "with the case's end");
  }
  EXPECT_FALSE(t.h.questions.Saw("does NOT support"));
  EXPECT_TRUE(t.h.frame.output.empty()) << "no answer is left over as unasked output";
}

// LF CR only where the LF before the CR would be read into a name or value that matters.
INSTANTIATE_TEST_SUITE_P(Cases, LineEnds,
                         ::testing::Values(LineEndCase{"scan_KDV20P_CR_LF", Read::kScanKdv20P, "\r\n"},
                                           LineEndCase{"scan_KDV20P_LF_CR", Read::kScanKdv20P, "\n\r"},
                                           LineEndCase{"scan_TQN31_CR_LF", Read::kScanTqn31, "\r\n"},
                                           LineEndCase{"scan_KDV20P_at_3_summed_CR_LF", Read::kScanKdv20P, "\r\n", 3,
                                                       true},
                                           LineEndCase{"scan_TQN31_at_3_summed_CR_LF", Read::kScanTqn31, "\r\n", 3,
                                                       true},
                                           LineEndCase{"AP_CR_LF", Read::kPosition, "\r\n"},
                                           LineEndCase{"AP_LF_CR", Read::kPosition, "\n\r"},
                                           LineEndCase{"register_element_CR_LF", Read::kRegisterElement, "\r\n"},
                                           LineEndCase{"register_element_LF_CR", Read::kRegisterElement, "\n\r"},
                                           LineEndCase{"program_send_MO_CR_LF", Read::kProgramSendMode, "\r\n"}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
