/*
 * Sends a short program to a simulated controller and checks the lines on the wire, the program
 * the controller then holds, and the windows, messages and highlights shown. Replies and answers
 * to questions are scripted first, then the send is started and the harness ticks until nothing is
 * left to do, or until a hook that runs after a tick steps in to abort. The fixture supplies one
 * harness, one recording of the windows and one of the view. Tests that loop over cases build a
 * harness and window recording for each case, so that no wire log or scripted reply carries over.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "document/CMachineSendProgram.h"
#include "parameters/CParameters.h"
#include "tests/document/TransferTestKit.h"
#include "tests/machines/OperationTestKit.h"
#include "tests/machines/ParameterTestKit.h"

namespace {

using platform::Answer;
using Action = ITransferWindows::ProgramSentAction;

// Three lines with CR LF ends; kLines is the same program as the controller stores it, without the
// ends. Several expectations rest on the count and the order: the progress steps of a third, and
// highlight index 1 for WT=50.
const std::string kProgram = "MA=100\r\nWT=50\r\nJP0\r\n";
const std::vector<std::string> kLines = {"MA=100", "WT=50", "JP0"};

class SendProgramTest : public ::testing::Test {
protected:
  // No test deletes the operation it starts, so do not use the returned pointer once the run has
  // ended.
  CMachineSendProgram* StartText(const std::string& program = kProgram, std::uint8_t address = 0) {
    auto* send = new CMachineSendProgram(t.Bus(), address, program, &view, options);
    send->Start();
    return send;
  }
  // A failed ASSERT in a helper returns from the helper only; the calling test goes on with its
  // own expectations.
  void RunToEnd() { ASSERT_TRUE(t.RunUntilIdle(30000)); }
  // Compares whole lines, so counting "EP" leaves out "EP=0" and counting "MO=2" leaves out "MO".
  long Sent(const std::string& line) { return std::count(t.Wire().begin(), t.Wire().end(), line); }
  // The wire from the first occurrence of from on.
  std::vector<std::string> WireFrom(const std::string& from) {
    // If the line never went out, find gives end and the result is empty, so the comparison fails
    // cleanly.
    auto it = std::find(t.Wire().begin(), t.Wire().end(), from);
    return {it, t.Wire().end()};
  }
  // The view's document starts without a parameter set, and then the send skips the transfer
  // choice. Tests that need the choice call this after the controller is set up and before the
  // send starts.
  void WithDocumentSet() {
    view.document.set = t.Bus()->CopyCommandList(0);
    ASSERT_NE(view.document.set, nullptr);
  }

  // Declared first and so destroyed last: the recordings below are gone before the harness is.
  optest::OperationHarness t;
  // No test names this member; it is here for what its construction and destruction do.
  optest::InstalledTransfers transfers;
  transfertest::RecordingWindows windows;
  transfertest::RecordingView view;
  // The defaults leave the dialogs on, so a completed send ends with the question about what to do
  // next.
  ProgramFlowOptions options;
};

TEST_F(SendProgramTest, LinesGoOutOneAnswerAtATimeInPassiveProgramMode) {
  sim::SimKdv2x& kdv = t.Kdv();
  StartText();
  RunToEnd();
  EXPECT_EQ(kdv.Program(), kLines);
  EXPECT_FALSE(kdv.InProgramMode());
  // The mode is read with MO, set to 0 for the transfer and put back as MO=2 after EXIT, 2 being
  // what the simulated controller answered. The closing EP reads the power-up setting before the
  // question is shown.
  const std::vector<std::string> expected = {"PROGSTAT", "MO", "MO=0", "PROGRAM", "MA=100", "WT=50",
                                             "JP0",      "EXIT", "MO=2", "EP"};
  EXPECT_EQ(WireFrom("PROGSTAT"), expected);
  // One value at the start and one after each line, as whole percent rounded down: 1 of 3 gives
  // 33, 2 of 3 gives 66, 3 of 3 gives 100.
  EXPECT_EQ(windows.programBar, (std::vector<int>{0, 33, 66, 100}));
  EXPECT_TRUE(windows.Saw("parameters off"));
  EXPECT_FALSE(windows.Saw("transfer choice")) << "a document without a set has nothing to send with it";
  EXPECT_TRUE(windows.Saw("sent question"));
  EXPECT_EQ(windows.openProgress, 0);
  EXPECT_TRUE(view.highlights.empty());
}

TEST_F(SendProgramTest, AnEmptyProgramEntersAndLeavesProgramMode) {
  t.Kdv();
  StartText("");
  RunToEnd();
  EXPECT_EQ(Sent("PROGRAM"), 1);
  EXPECT_EQ(Sent("EXIT"), 1);
  // With no lines there is no step to show, so not even the starting 0 is reported.
  EXPECT_TRUE(windows.programBar.empty());
}

TEST_F(SendProgramTest, ARunningProgramIsHaltedFiveTimesWhenTheUserAgrees) {
  sim::SimKdv2x& kdv = t.Kdv();
  kdv.SetRunning(true);
  // The expectation has to be in place before the send starts, since the question comes up while
  // the harness runs.
  t.h.questions.Expect("Program running\r\nOK to stop program?", Answer::Yes);
  StartText();
  RunToEnd();
  EXPECT_EQ(Sent("H"), 5);
  EXPECT_EQ(kdv.Program(), kLines);
}

TEST_F(SendProgramTest, ARunningProgramLeftRunningSendsNothing) {
  sim::SimKdv2x& kdv = t.Kdv();
  kdv.SetRunning(true);
  t.h.questions.Expect("Program running", Answer::No);
  StartText();
  RunToEnd();
  EXPECT_EQ(Sent("H"), 0);
  // Refusing to stop the program ends the send before program mode is entered, so the stored
  // program is not touched.
  EXPECT_EQ(Sent("PROGRAM"), 0);
  EXPECT_TRUE(kdv.Running());
}

struct ModeCase {
  const char* name;
  const char* answer;
  const char* restored;  // "" when the answer is an error reply
};

// Lets the test framework print a failing case by name instead of as raw bytes.
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class SendProgramModeAnswer : public SendProgramTest, public ::testing::WithParamInterface<ModeCase> {};

// The mode read before the send is written back after it: one a byte
// cannot hold, or no number, is an error reply and nothing more is sent.
TEST_P(SendProgramModeAnswer, IsRestoredAfterTheSendOrIsAnErrorReply) {
  const ModeCase& c = GetParam();
  sim::SimKdv2x& kdv = t.Kdv();
  kdv.Reply("MO", {c.answer});
  StartText();
  RunToEnd();
  // Tests the first character: an empty string starts with its terminator, which selects the error
  // branch below.
  if (*c.restored) {
    EXPECT_EQ(kdv.Program(), kLines);
    EXPECT_EQ(Sent(c.restored), 1);
    return;
  }
  ASSERT_FALSE(t.Wire().empty());
  // MO is the last line on the wire, so neither MO=0 nor PROGRAM went out: the answer is checked
  // before anything is changed on the controller.
  EXPECT_EQ(t.Wire().back(), "MO") << "nothing follows the refused answer";
  EXPECT_TRUE(t.h.questions.Saw(std::string("'MO' resulted in the following:\r\nError: '") + c.answer + "'"));
  EXPECT_TRUE(kdv.Program().empty());
}

// 255 is the highest value a byte holds. The next three would all pass for mode 2 if they were
// narrowed before the range check: 258 - 256 = 2, -254 + 256 = 2, and 4294967298 is 2 to the power
// 32 plus 2. The check therefore has to see the full number.
INSTANTIATE_TEST_SUITE_P(Cases, SendProgramModeAnswer,
                         ::testing::Values(ModeCase{"highest_byte", "MO=255", "MO=255"},
                                           ModeCase{"that_a_byte_cuts_to_2", "MO=258", ""},
                                           ModeCase{"negative_that_a_byte_cuts_to_2", "MO=-254", ""},
                                           ModeCase{"that_32_bits_wrap_to_2", "MO=4294967298", ""},
                                           ModeCase{"no_number", "MO=on", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SendProgramTest, AbortHighlightsTheFirstLineNotSentAndLeavesProgramMode) {
  struct Case {
    std::size_t linesReceived;  // abort once the controller holds this many, before its answer
    // Index counted from 0. A line the controller has received counts as sent even if its answer
    // is still due: with MA=100 and WT=50 received, index 2, JP0, is highlighted.
    int highlighted;
  };
  for (const Case c : {Case{0, 0}, Case{2, 2}}) {
    SCOPED_TRACE(c.linesReceived);
    optest::OperationHarness h;
    transfertest::RecordingWindows w;
    transfertest::RecordingView v;
    sim::SimKdv2x& kdv = h.Kdv();
    // The delayed answer leaves ticks in which a line is received but not yet answered; the hook
    // below needs such a tick to strike.
    kdv.SetLate(20);
    auto* send = new CMachineSendProgram(h.Bus(), 0, kProgram, &v, options);
    send->Start();
    bool aborted = false;
    h.afterTick = [&] {
      // The stored program is empty from the start, so without the test for program mode the case
      // with 0 lines would abort before PROGRAM was sent.
      if (aborted || !kdv.InProgramMode() || kdv.Program().size() != c.linesReceived) return;
      aborted = true;
      // The first Abort must leave the operation alive, because the second call goes through the
      // same pointer.
      w.machine->Abort();
      w.machine->Abort();  // a second click changes nothing
    };
    ASSERT_TRUE(h.RunUntilIdle(30000));
    ASSERT_EQ(v.highlights.size(), 1u);
    EXPECT_EQ(v.highlights[0].line, c.highlighted);
    EXPECT_TRUE(v.highlights[0].dropLineMap);
    EXPECT_TRUE(h.h.questions.Saw("Program partially sent to controller...\r\n(First line NOT sent is highlighted)"));
    // An abort amid the lines still has to take the controller out of program mode, or it would go
    // on storing what it is sent.
    EXPECT_FALSE(kdv.InProgramMode());
    EXPECT_EQ(kdv.Program().size(), c.linesReceived);
    EXPECT_FALSE(w.Saw("sent question"));
  }
}

// In checksum mode and at an address as well the line is named as the
// program has it.
struct LineCase {
  const char* legend;
  bool checksum;
  std::uint8_t address;
};

class LineWithoutAnswer : public SendProgramTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineWithoutAnswer, IsNamedAndHighlighted) {
  // The controller and the send must use the same address, so both take it from the case.
  sim::SimKdv2x& kdv = t.Kdv(GetParam().address, "KDV20P", GetParam().checksum);
  // An empty list of replies makes the controller take the line in and stay silent.
  kdv.Reply("WT=50", {});
  StartText(kProgram, GetParam().address);
  RunToEnd();
  ASSERT_FALSE(t.h.questions.Texts().empty());
  EXPECT_EQ(t.h.questions.Texts().front(), "No response when sending program...\r\nCommand: \"WT=50\"");
  ASSERT_EQ(view.highlights.size(), 1u);
  EXPECT_EQ(view.highlights[0].line, 1);
  // Counted at the controller and not on the wire, so a command has to be understood there with a
  // checksum or an address too.
  EXPECT_EQ(kdv.Count("EXIT"), 1);
  EXPECT_EQ(kdv.Count("JP0"), 0);
  EXPECT_FALSE(kdv.InProgramMode());
  EXPECT_EQ(kdv.Count("WT=50"), 1) << "the line was understood";
}

INSTANTIATE_TEST_SUITE_P(SendProgramTest, LineWithoutAnswer,
                         ::testing::Values(LineCase{"Plain", false, 0}, LineCase{"Checksum", true, 0},
                                           LineCase{"AtAddress3", false, 3}, LineCase{"ChecksumAtAddress3", true, 3}),
                         [](const auto& info) { return std::string(info.param.legend); });

// The controller stalls on a line past its time-out and then answers it
// while the time-out is reported: that late prompt is not the answer to
// the EXIT that follows.
TEST_F(SendProgramTest, ALineAnsweredLateLeavesExitWaitingForItsOwnAnswer) {
  struct Case {
    const char* legend;
    bool exitAnswered;
    // Two messages are the time-out of WT=50 and the closing one about the controller; an
    // unanswered EXIT puts its own time-out between them, which makes three.
    std::size_t messages;
  };
  // Last, what the controller is left with.
  const Case cases[] = {{"EXIT answered", true, 2}, {"EXIT unanswered", false, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.legend);
    optest::OperationHarness h;
    transfertest::RecordingWindows w;
    transfertest::RecordingView v;
    sim::SimKdv2x& kdv = h.Kdv();
    // The delay has to be just longer than the time-out of the line, so that the prompt comes in
    // before EXIT is written.
    kdv.StallFrom("WT=50", 2010);
    if (!c.exitAnswered) kdv.Reply("EXIT", {});
    auto* send = new CMachineSendProgram(h.Bus(), 0, kProgram, &v, options);
    send->Start();
    ASSERT_TRUE(h.RunUntilIdle(30000));
    const std::vector<std::string>& shown = h.h.questions.Texts();
    ASSERT_EQ(shown.size(), c.messages);
    EXPECT_EQ(shown[0], "No response when sending program...\r\nCommand: \"WT=50\"");
    const std::string log = h.h.log.Read();
    const std::size_t passed = log.find("Passed to MachineIdle: 'Y\\r'");
    const std::size_t exit = log.find("Send: 'EXIT");
    // Only exit needs this check. If the other text is not found, its position is the largest
    // possible value and the comparison below fails by itself; an absent exit would let that
    // comparison pass.
    ASSERT_NE(exit, std::string::npos);
    EXPECT_LT(passed, exit) << "the late prompt went to the idle operation before EXIT went out";
    EXPECT_EQ(kdv.Count("EXIT"), 1);
  }
}

TEST_F(SendProgramTest, ALineAnsweredByAnErrorShowsTheReplyWithTheRequestToCorrectIt) {
  sim::SimKdv2x& kdv = t.Kdv();
  kdv.Reply("WT=50", {"E12:Bad value"});
  StartText();
  RunToEnd();
  ASSERT_FALSE(t.h.questions.Texts().empty());
  // The first message is the one about the line; others may follow it.
  const std::string shown = t.h.questions.Texts().front();
  EXPECT_NE(shown.find("E12:Bad value"), std::string::npos) << shown;
  EXPECT_NE(shown.find("\r\nPlease correct the problem."), std::string::npos) << shown;
  ASSERT_EQ(view.highlights.size(), 1u);
  // A line refused with an error counts as not sent, so it is highlighted itself, not the one
  // after it.
  EXPECT_EQ(view.highlights[0].line, 1);
}

TEST_F(SendProgramTest, WithTheDialogsOffTheOptionsDecide) {
  struct Case {
    const char* name;
    std::vector<ProgramFlowOptions::Index> set;
    std::vector<std::string> wanted;     // in this order after EXIT
    std::vector<std::string> unwanted;
  };
  // In the last case the controller starts the program itself after RESET, because EP=1 was
  // written before it, so an additional GO must not appear. The first case shows that EP=0 is
  // written even when no option is set.
  const std::vector<Case> cases = {
      {"nothing: power-up still written", {}, {"EXIT", "MO=2", "EP=0"}, {"GO", "MS0", "RESET"}},
      {"run", {ProgramFlowOptions::kRunNow}, {"EP=0", "GO"}, {"RESET"}},
      {"save", {ProgramFlowOptions::kSaveProgram}, {"EP=0", "MS0", "MS1", "MS2"}, {"GO"}},
      {"reset with power-up start runs by itself",
       {ProgramFlowOptions::kReset, ProgramFlowOptions::kRunNow, ProgramFlowOptions::kRunAtPowerUp},
       {"EP=1", "RESET"},
       {"GO"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    optest::OperationHarness h;
    transfertest::RecordingWindows w;
    sim::SimKdv2x& kdv = h.Kdv();
    ProgramFlowOptions off;
    off.values[ProgramFlowOptions::kDialogs] = 0;
    for (const ProgramFlowOptions::Index i : c.set) off.values[i] = 1;
    auto* send = new CMachineSendProgram(h.Bus(), 0, kProgram, &view, off);
    send->Start();
    // The end is reached when one operation is left, the idle one, and the bus is not scanning.
    ASSERT_TRUE(h.RunUntil([&] { return h.machines.LiveCount() == 1 && !h.Bus()->IsScanning(); }, 60000));
    std::vector<std::string> wire = h.Wire();
    auto at = std::find(wire.begin(), wire.end(), "EXIT");
    for (const std::string& line : c.wanted) {
      // Each search starts at the previous hit, so the wanted lines must come in this order but
      // may have others between them. After one is not found, at stays at the end and the rest
      // fail too.
      at = std::find(at, wire.end(), line);
      EXPECT_NE(at, wire.end()) << line;
    }
    // Counted over the whole wire, so the line must not appear before EXIT either.
    for (const std::string& line : c.unwanted) EXPECT_EQ(std::count(wire.begin(), wire.end(), line), 0) << line;
    EXPECT_FALSE(w.Saw("sent question"));
    EXPECT_EQ(kdv.AutoStart(), std::find(c.set.begin(), c.set.end(), ProgramFlowOptions::kRunAtPowerUp) != c.set.end());
  }
}

TEST_F(SendProgramTest, TheProgramSentQuestionDecidesWhatFollows) {
  struct Case {
    Action action;
    bool powerUp;
    std::vector<std::string> wanted;
    std::vector<std::string> unwanted;
    bool onlineEditor;
  };
  // The first case wants neither EP=0 nor EP=1: continuing with the power-up answer left off reads
  // the setting but does not write it.
  const std::vector<Case> cases = {
      {Action::kContinue, false, {}, {"EP=0", "EP=1", "GO", "MS1", "RESET"}, false},
      {Action::kRunProgram, false, {"GO"}, {"MS1"}, false},
      {Action::kSaveOnlineEditor, true, {"EP=1", "MS0", "MS1", "MS2"}, {"GO", "RESET"}, true},
      {Action::kOnlineEditor, false, {}, {"MS1", "GO"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.action));
    optest::OperationHarness h;
    transfertest::RecordingWindows w;
    w.sentAction = c.action;
    w.powerUpAnswer = c.powerUp;
    h.Kdv();
    auto* send = new CMachineSendProgram(h.Bus(), 0, kProgram, &view, options);
    send->Start();
    ASSERT_TRUE(h.RunUntilIdle(30000));
    const std::vector<std::string>& wire = h.Wire();
    // Matches the bare query only, so every wanted line, EP=1 included, has to come after the
    // reading.
    auto at = std::find(wire.begin(), wire.end(), "EP");
    ASSERT_NE(at, wire.end()) << "the power-up setting is read first";
    for (const std::string& line : c.wanted) {
      at = std::find(at, wire.end(), line);
      EXPECT_NE(at, wire.end()) << line;
    }
    for (const std::string& line : c.unwanted) EXPECT_EQ(std::count(wire.begin(), wire.end(), line), 0) << line;
    EXPECT_EQ(w.Saw("online editor"), c.onlineEditor);
    EXPECT_FALSE(w.presetPowerUp);
  }
}

TEST_F(SendProgramTest, TheChosenParametersFollowTheProgram) {
  t.Kdv();
  WithDocumentSet();
  // Only the setup part is chosen, although the dialog is expected to offer all three parts.
  windows.choice.setup = true;
  StartText();
  RunToEnd();
  ASSERT_TRUE(windows.Saw("transfer choice"));
  EXPECT_TRUE(windows.asked.setupEnabled);
  EXPECT_TRUE(windows.asked.userRegistersEnabled);
  EXPECT_TRUE(windows.asked.xRegistersEnabled);
  EXPECT_TRUE(windows.asked.withProgram);
  EXPECT_TRUE(windows.asked.sending);
  // Must be an ASSERT, since back() on an empty vector is undefined.
  ASSERT_FALSE(windows.parameterBar.empty());
  EXPECT_EQ(windows.parameterBar.back(), 100);
  EXPECT_GT(windows.parameterBar.size(), 2u) << "the bar moves while the values go out";
  EXPECT_TRUE(windows.Saw("sent question"));
  EXPECT_FALSE(windows.Saw("parameters off"));
}

TEST_F(SendProgramTest, AbortWhileTheParametersGoOutEndsTheSend) {
  t.Kdv();
  WithDocumentSet();
  windows.choice.setup = true;
  StartText();
  bool aborted = false;
  std::size_t atAbort = 0;
  t.afterTick = [&] {
    // The third bar value means that parameters are on their way but not finished.
    if (aborted || windows.parameterBar.size() < 3) return;
    aborted = true;
    // Taken before Abort, so a line written by the abort itself would be counted as well.
    atAbort = t.Wire().size();
    windows.machine->Abort();
  };
  RunToEnd();
  // Runs on past the idle state to catch a line that would still go out late.
  t.h.RunFor(1000);
  EXPECT_TRUE(aborted);
  EXPECT_EQ(t.Wire().size(), atAbort + 1) << "only the value already written reaches the line";
  EXPECT_EQ(Sent("MO=2"), 0) << "the mode is not restored";
  EXPECT_FALSE(windows.Saw("sent question"));
  EXPECT_EQ(windows.openProgress, 0);
}

TEST_F(SendProgramTest, CancelInTheTransferChoiceEndsAfterTheProgram) {
  sim::SimKdv2x& kdv = t.Kdv();
  WithDocumentSet();
  // Cancel comes after the program is already stored, so it can only stop what would follow.
  windows.choiceOk = false;
  StartText();
  RunToEnd();
  t.h.RunFor(1000);
  EXPECT_EQ(kdv.Program(), kLines);
  // Nothing after leaving program mode: no parameter, no mode restored, no power-up query.
  EXPECT_EQ(WireFrom("PROGSTAT"),
            (std::vector<std::string>{"PROGSTAT", "MO", "MO=0", "PROGRAM", "MA=100", "WT=50", "JP0", "EXIT"}));
  EXPECT_TRUE(windows.Saw("transfer choice"));
  EXPECT_FALSE(windows.Saw("sent question"));
  EXPECT_EQ(windows.openProgress, 0);
}

TEST_F(SendProgramTest, AControllerWithoutProgramModeMayTakeTheParametersAlone) {
  for (const Answer answer : {Answer::No, Answer::Yes}) {
    optest::OperationHarness h;
    transfertest::RecordingWindows w;
    transfertest::RecordingView v;
    sim::SimKdv2x& kdv = h.Kdv(0, "KDV20");
    kdv.Store().Set("PR", std::nullopt, "2000");
    v.document.set = h.Bus()->CopyCommandList(0);
    ASSERT_NE(v.document.set, nullptr);
    // Changes the document's copy only, so controller and document differ: 3000 at the end proves
    // that the parameters were written, 2000 that they were not.
    v.document.set->Find("PR")->SetInt(3000);
    h.h.questions.Expect("Controller is NOT programable!\r\nContinue with parameters only?", answer);
    auto* send = new CMachineSendProgram(h.Bus(), 0, kProgram, &v, options);
    send->Start();
    ASSERT_TRUE(h.RunUntilIdle(60000));
    EXPECT_EQ(std::count(h.Wire().begin(), h.Wire().end(), "PROGRAM"), 0);
    EXPECT_TRUE(kdv.Program().empty());
    EXPECT_EQ(kdv.Store().Value("PR"), answer == Answer::Yes ? "3000" : "2000");
    EXPECT_FALSE(w.Saw("sent question"));
  }
}

TEST_F(SendProgramTest, TheSubOperationReportsOnceAfterItsProgressWindowIsGone) {
  t.Kdv();
  auto* parent = new transfertest::RecordingParent(t.Bus());
  // Starts at -1, so that an answer that never came is not taken for one with 0 windows open.
  int openAtAnswer = -1;
  parent->onAnswer = [&] { openAtAnswer = windows.openProgress; };
  auto* send = new CMachineSendProgram(t.Bus(), 0, kProgram, parent);
  send->Start();
  // Two operations are left when the send is gone: the idle one and the parent.
  ASSERT_TRUE(t.RunUntil([&] { return t.machines.LiveCount() == 2; }, 30000));
  // The additional time would bring out a second report.
  t.h.RunFor(500);
  EXPECT_EQ(parent->events, (std::vector<std::string>{"answer:"}));
  EXPECT_EQ(openAtAnswer, 0);
  EXPECT_EQ(Sent("EP"), 0) << "no follow-up options";
  // The parent does not end by itself in this test, so it is deleted here, while the harness still
  // exists.
  delete parent;
}

TEST_F(SendProgramTest, ASubOperationThatFailsTellsItsParent) {
  t.Kdv(0, "KDV21");
  auto* parent = new transfertest::RecordingParent(t.Bus());
  auto* send = new CMachineSendProgram(t.Bus(), 0, kProgram, parent);
  send->Start();
  // Stops at the first event, so this test checks which report comes first and not that no other
  // follows.
  ASSERT_TRUE(t.RunUntil([&] { return !parent->events.empty(); }, 30000));
  EXPECT_EQ(parent->events, (std::vector<std::string>{"timeout"}));
  delete parent;
}

}  // namespace
