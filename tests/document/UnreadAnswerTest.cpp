#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/CMachineSendProgram.h"
#include "machines/CMachineGetParameters.h"
#include "parameters/CParameters.h"
#include "tests/document/TransferTestKit.h"
#include "tests/machines/OperationTestKit.h"
#include "tests/machines/ParameterTestKit.h"

namespace {

const std::string kProgram = "MA=100\r\nWT=50\r\nJP0\r\n";
const char* const kCannotRead = "The controller answered \"@#?%&\", which QV cannot read.";
const char* const kBare = "The controller answered \"77\", which does not name \"AC\".";
const char* const kIncomplete = "Program transfer stopped!\r\nThe controller now holds an incomplete program.";

// One controller, one operation and the windows it talks to.
struct Rig {
  optest::OperationHarness h;
  optest::InstalledTransfers transfers;
  transfertest::RecordingWindows windows;
  transfertest::RecordingView view;
  ProgramFlowOptions options;
  optest::RecordingAnswer answer;
  std::unique_ptr<CParameters> set;

  CParameters& Set() {
    if (!set) set = h.Bus()->CopyCommandList(0);
    return *set;
  }
};

void ReadPage(Rig& r) { r.Set().GetParameters(1, &r.answer, true)->Start(); }
void SingleCommand(Rig& r) { r.h.starter.StartSingleCommand(r.h.Bus(), 0, "AC"); }
void WriteValue(Rig& r) { r.Set().SendParameter(r.Set().Find("AC"), &r.answer); }
void SendProgram(Rig& r) { (new CMachineSendProgram(r.h.Bus(), 0, kProgram, &r.view, r.options))->Start(); }

struct UnreadCase {
  const char* legend;
  bool tqx;
  const char* asked;  // as the controller hears it; "AC=" stands for every value
  bool answered;      // false: no line at all
  void (*start)(Rig&);
  const char* said;   // the operation's own message; "" when it has none
  const char* then = "";  // what follows it: what the controller now holds
  const char* reply = "@#?%&";
  const char* unread = kCannotRead;  // what is said of the reply
};

// A line that came but that QV cannot take is said as what it is, after the
// operation's own message; a controller that says nothing keeps that message alone.
TEST(UnreadAnswerTest, IsSaidAfterTheOperationsOwnMessage) {
  const UnreadCase cases[] = {
      {"page read KDV2x", false, "AC", true, ReadPage, "No response from controller for: \"AC\""},
      {"page read TQx3x", true, "AC", true, ReadPage, "No response from controller for: \"AC\""},
      {"single command", false, "AC", true, SingleCommand, "Timeout after: \"AC\""},
      {"value write KDV2x", false, "AC=", true, WriteValue, ""},
      {"value write TQx3x", true, "AC=", true, WriteValue, ""},
      {"mode read before a send", false, "MO", true, SendProgram,
       "No response when sending program...\r\nCommand: \"MO\""},
      {"program line KDV2x", false, "WT=50", true, SendProgram,
       "No response when sending program...\r\nCommand: \"WT=50\"", kIncomplete},
      {"program line TQx3x", true, "WT=50", true, SendProgram,
       "No response when sending program...\r\nCommand: \"WT=50\"", kIncomplete},
      {"page read, silent", false, "AC", false, ReadPage, "No response from controller for: \"AC\""},
      {"page read KDV2x, a bare value", false, "AC", true, ReadPage, "No response from controller for: \"AC\"", "",
       "77", kBare},
      {"page read TQx3x, a bare value", true, "AC", true, ReadPage, "No response from controller for: \"AC\"", "",
       "77", kBare},
      {"program line, silent", true, "WT=50", false, SendProgram,
       "No response when sending program...\r\nCommand: \"WT=50\"", kIncomplete},
  };
  for (const UnreadCase& c : cases) {
    SCOPED_TRACE(c.legend);
    Rig r;
    sim::SimController& controller = c.tqx ? static_cast<sim::SimController&>(r.h.Tqx()) : r.h.Kdv();
    controller.Reply(c.asked, c.answered ? std::vector<std::string>{c.reply} : std::vector<std::string>{});
    c.start(r);
    ASSERT_TRUE(r.h.RunUntilIdle(30000));
    const std::string own = c.said;
    const std::string unread = c.unread;
    const std::string expected = !c.answered ? own : own.empty() ? unread : own + "\r\n" + unread;
    std::vector<std::string> texts{expected};
    if (*c.then) texts.emplace_back(c.then);
    EXPECT_EQ(r.h.h.questions.Texts(), texts);
  }
}

}  // namespace
