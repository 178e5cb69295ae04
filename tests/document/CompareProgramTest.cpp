/*
 * Runs the program compare against simulated controllers and checks what the document is shown,
 * what went over the wire and what the controller holds afterwards. A KDV2x cannot compare by
 * itself: its program is listed, the document's is sent and listed back, and the former one is
 * restored. A TQx3x is given the text after a COMP command, and a binary document is checked
 * against the controller's image without sending. The document's text and the controller's program
 * have to be in place before the compare starts. Tests that loop over cases build a new harness
 * for each, so wire counts and messages start empty.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "document/CMachineCompareProgram.h"
#include "tests/document/TransferTestKit.h"
#include "tests/machines/OperationTestKit.h"

namespace {

// The same three commands as kLines, in the form a listing has: every line, the last one too, ends
// in a carriage return and line feed.
const std::string kEditorText = "MA=100\r\nWT=50\r\nJP0\r\n";
const std::vector<std::string> kLines = {"MA=100", "WT=50", "JP0"};

class CompareProgramTest : public ::testing::Test {
protected:
  // The operation is not deleted here; the wait ends once the live count is back to one. A failed
  // ASSERT leaves only this helper, so the calling test still runs its own checks.
  void Compare() {
    auto* compare = new CMachineCompareProgram(t.Bus(), 0, &view.document);
    compare->Start();
    ASSERT_TRUE(t.RunUntil([&] { return t.machines.LiveCount() == 1 && !t.Bus()->IsScanning(); }, 60000));
  }
  long Sent(const std::string& line) { return std::count(t.Wire().begin(), t.Wire().end(), line); }
  // Returns a reference, so the empty fallback is static and outlives the call.
  const std::string& LastMessage() {
    static const std::string none;
    return t.h.questions.Texts().empty() ? none : t.h.questions.Texts().back();
  }

  optest::OperationHarness t;
  transfertest::RecordingWindows windows;
  transfertest::RecordingView view;
};

TEST_F(CompareProgramTest, AKdv2xCompareListsBothProgramsAndPutsTheFormerOneBack) {
  struct Case {
    std::vector<std::string> controller;
    bool same;
  };
  for (const Case& c : {Case{kLines, true}, Case{{"MA=200", "JP0"}, false}}) {
    optest::OperationHarness h;
    transfertest::RecordingWindows w;
    transfertest::RecordingView v;
    v.text = kEditorText;
    sim::SimKdv2x& kdv = h.Kdv();
    kdv.SetProgram(c.controller);
    auto* compare = new CMachineCompareProgram(h.Bus(), 0, &v.document);
    compare->Start();
    ASSERT_TRUE(h.RunUntilIdle(60000));
    ASSERT_EQ(v.document.compared.size(), 1u);
    EXPECT_EQ(v.document.compared[0].documentProgram, kEditorText) << "as the controller stores it";
    EXPECT_EQ(v.document.compared[0].controllerProgram == v.document.compared[0].documentProgram, c.same);
    EXPECT_EQ(kdv.Program(), c.controller) << "the controller holds its former program again";
    EXPECT_EQ(v.lineMapsSet, 1);
    // One listing fetches the controller's own program, the other the document's after it was
    // sent; putting the former one back takes no third.
    EXPECT_EQ(std::count(h.Wire().begin(), h.Wire().end(), "LIST"), 2);
  }
}

TEST_F(CompareProgramTest, ATQx3xControllerComparesWhatItWasSent) {
  struct Case {
    const char* name;
    std::vector<std::string> saved;
    std::string message;
    // Counted from zero: the differing second line is 1. When the controller's program is longer
    // it is 3, one past the document's last line, which is 2.
    int highlighted;  // -1: none
  };
  const std::vector<Case> cases = {
      {"same", kLines, "TQN31 and Velantro 32 programs are identical", -1},
      {"second line differs", {"MA=100", "WT=60", "JP0"},
       "Warning: TQN31 and Velantro 32 programs are NOT identical\r\nFirst difference has been highlighted!", 1},
      {"controller's is longer", {"MA=100", "WT=50", "JP0", "JP1"},
       "Warning: TQN31 program is longer than the Velantro 32 program!", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    optest::OperationHarness h;
    transfertest::RecordingWindows w;
    transfertest::RecordingView v;
    v.text = "MA=100\r\nWT=50\r\nJP0";  // the last line is the last command
    sim::SimTQx3x& tq = h.Tqx();
    tq.SetProgram(c.saved);
    auto* compare = new CMachineCompareProgram(h.Bus(), 0, &v.document);
    compare->Start();
    ASSERT_TRUE(h.RunUntilIdle(60000));
    EXPECT_EQ(std::count(h.Wire().begin(), h.Wire().end(), "COMP"), 1);
    ASSERT_FALSE(h.h.questions.Texts().empty());
    EXPECT_EQ(h.h.questions.Texts().back(), c.message);
    if (c.highlighted < 0) {
      EXPECT_TRUE(v.highlights.empty());
    } else {
      ASSERT_EQ(v.highlights.size(), 1u);
      EXPECT_EQ(v.highlights[0].line, c.highlighted);
      EXPECT_FALSE(v.highlights[0].dropLineMap);
    }
  }
}

TEST_F(CompareProgramTest, ABinaryDocumentIsComparedByteForByte) {
  const std::vector<std::uint8_t> image = {1, 2, 3, 4, 5};
  struct Case {
    std::vector<std::uint8_t> controller;
    std::string message;
  };
  // The second image has the right size and one wrong byte; the third matches as far as it goes,
  // so the size message has to win over a byte comparison.
  const std::vector<Case> cases = {
      {image, "TQW35A and Velantro 32 programs are identical"},
      {{1, 2, 9, 4, 5}, "Binary program mismatch!"},
      {{1, 2, 3}, "Program sizes mismatch:\r\n Controller program size: 3\r\nVelantro 32 program size 5"},
  };
  for (const Case& c : cases) {
    optest::OperationHarness h;
    transfertest::RecordingWindows w;
    transfertest::RecordingView v;
    v.SetBinaryProgram(image);
    sim::SimTQx3x& tq = h.Tqx(0, "TQW35A");
    tq.SetProgramImage(c.controller);
    auto* compare = new CMachineCompareProgram(h.Bus(), 0, &v.document);
    compare->Start();
    ASSERT_TRUE(h.RunUntilIdle(60000));
    ASSERT_FALSE(h.h.questions.Texts().empty());
    EXPECT_EQ(h.h.questions.Texts().back(), c.message);
    EXPECT_EQ(std::count(h.Wire().begin(), h.Wire().end(), "PROGRAM"), 0) << "nothing is sent";
  }
}

TEST_F(CompareProgramTest, AbortingTheSendStepEndsTheCompareOnce) {
  view.text = kEditorText;
  sim::SimKdv2x& kdv = t.Kdv();
  kdv.SetProgram({"JP0"});
  // Late answers stretch the send over enough ticks for the hook below to catch it after its first
  // line.
  kdv.SetLate(20);
  bool aborted = false;
  t.afterTick = [&] {
    // The former program has one line as well, so the size alone would match before the send
    // began; program mode tells the two apart.
    if (aborted || !kdv.InProgramMode() || kdv.Program().size() != 1) return;
    aborted = true;
    windows.machine->Abort();
  };
  // The answer has to be lined up before the compare runs. Yes is what makes the former program
  // open as a new document, checked at the end.
  t.h.questions.Expect("former program", platform::Answer::Yes);
  Compare();
  EXPECT_TRUE(aborted);
  EXPECT_EQ(std::count(t.h.questions.Texts().begin(), t.h.questions.Texts().end(), "Compare Aborted..."), 1);
  EXPECT_TRUE(view.document.compared.empty());
  EXPECT_FALSE(kdv.InProgramMode());
  // The abort falls between the two listings: the former program was read, the document's never
  // listed back.
  EXPECT_EQ(Sent("LIST"), 1);
  // The controller lost its program to the half-sent one; the compare still holds it.
  EXPECT_EQ(LastMessage(),
            "Program transfer stopped!\r\nThe controller now holds an incomplete program.\r\n"
            "Open the controller's former program in a new document?");
  EXPECT_EQ(kdv.Program(), (std::vector<std::string>{"MA=100"})) << "one line of the document's went in";
  EXPECT_EQ(view.document.openedListings, (std::vector<std::string>{"JP0\r\n"}));
}

TEST_F(CompareProgramTest, AFailedSubOperationEndsTheCompareSilently) {
  view.text = kEditorText;
  sim::SimKdv2x& kdv = t.Kdv(0, "KDV20");
  kdv.SetProgram({"JP0"});
  Compare();
  // Being the last message, it also shows that the compare adds none of its own after the failed
  // step.
  EXPECT_EQ(LastMessage(), "Controller is NOT programable!") << "the former program was never replaced";
  EXPECT_TRUE(view.document.compared.empty());
  EXPECT_TRUE(view.document.openedListings.empty());
}

TEST_F(CompareProgramTest, AnEmptyProgramIsComparedAllTheSame) {
  view.text = "";
  sim::SimKdv2x& kdv = t.Kdv();
  kdv.SetProgram({"JP0"});
  Compare();
  ASSERT_EQ(view.document.compared.size(), 1u);
  // The controller's side still gets its line ending, while the empty document stays an empty
  // string and not a blank line.
  EXPECT_EQ(view.document.compared[0].controllerProgram, "JP0\r\n");
  EXPECT_EQ(view.document.compared[0].documentProgram, "");
  EXPECT_EQ(kdv.Program(), (std::vector<std::string>{"JP0"}));
}

}  // namespace
