/*
 * Runs the program get against simulated controllers and checks what reaches the view, the
 * progress windows and the document. A KDV2x sends its program as text lines, which are imported;
 * a TQx3x sends a two-byte count and then a binary block of that length. With a parameter set
 * passed in, the user is first asked what to transfer. Failures end with a message and the view
 * left untouched, and the last test shows the line is usable again after a block that broke off.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "document/CMachineGetProgram.h"
#include "parameters/CParameters.h"
#include "tests/document/TransferTestKit.h"
#include "tests/machines/OperationTestKit.h"
#include "tests/machines/ParameterTestKit.h"

namespace {

using platform::Answer;

// The factor is odd, so 256 bytes pass before the pattern repeats; the 300-byte images used below
// go beyond that.
std::vector<std::uint8_t> Image(std::size_t size) {
  std::vector<std::uint8_t> image(size);
  for (std::size_t i = 0; i < size; ++i) image[i] = static_cast<std::uint8_t>(i * 11 + 5);
  return image;
}

class GetProgramTest : public ::testing::Test {
protected:
  // Creating the operation is enough to start it, and it is not deleted here. The set is passed as
  // a bare pointer, so the caller has to keep it alive until this wait is over; null means no
  // transfer choice is shown.
  void Get(CParameters* set = nullptr) {
    new CMachineGetProgram(t.Bus(), 0, &view, set);
    ASSERT_TRUE(t.RunUntil([&] { return t.machines.LiveCount() == 1 && !t.Bus()->IsScanning(); }, 60000));
  }
  long Sent(const std::string& line) { return std::count(t.Wire().begin(), t.Wire().end(), line); }

  optest::OperationHarness t;
  optest::InstalledTransfers transfers;
  transfertest::RecordingWindows windows;
  transfertest::RecordingView view;
};

TEST_F(GetProgramTest, AKdv2xListingArrivesWithoutItsEndSignAndWithLineFeeds) {
  sim::SimKdv2x& kdv = t.Kdv();
  kdv.SetProgram({"MA=100", "WT=50", "JP0"});
  Get();
  EXPECT_EQ(view.imported, (std::vector<std::string>{"MA=100\r\nWT=50\r\nJP0\r\n"}));
  // The bar counts three lines although the controller sends a fourth, the end sign.
  EXPECT_EQ(windows.lineCounts, (std::vector<int>{1, 2, 3})) << "every line but the end sign";
  EXPECT_TRUE(windows.Saw("lines closed"));
  EXPECT_TRUE(windows.Saw("notice Program read"));
  EXPECT_FALSE(windows.Saw("transfer choice"));
  EXPECT_EQ(view.document.transfersEnded, 1);
}

TEST_F(GetProgramTest, ARunningProgramIsHaltedOnce) {
  sim::SimKdv2x& kdv = t.Kdv();
  kdv.SetProgram({"JP0"});
  kdv.SetRunning(true);
  t.h.questions.Expect("Program running\r\nOK to stop program?", Answer::Yes);
  Get();
  EXPECT_EQ(Sent("H"), 1);
  EXPECT_EQ(view.imported, (std::vector<std::string>{"JP0\r\n"}));
}

TEST_F(GetProgramTest, ATQx3xProgramComesAsACountedBinaryBlock) {
  sim::SimTQx3x& tq = t.Tqx();
  const std::vector<std::uint8_t> image = Image(300);
  tq.SetProgramImage(image);
  Get();
  EXPECT_EQ(view.binary, image);
  EXPECT_EQ(view.binarySet, 1);
  EXPECT_TRUE(view.imported.empty());
  std::vector<std::string> transfers;
  // Only the register settings and block reads are kept, so the order below is checked without the
  // other traffic.
  for (const std::string& line : t.Wire())
    if (line.rfind("RX", 0) == 0 || line.rfind("MR1", 0) == 0) transfers.push_back(line);
  // The first block read takes 2 bytes at 32768, the program's length; the second takes that many,
  // 300, from 32800, which is 32 further on.
  EXPECT_EQ(transfers,
            (std::vector<std::string>{"RX31", "RX31=32768", "RX32=2", "MR1=4", "RX31=32800", "RX32=300", "MR1=4"}));
  EXPECT_TRUE(windows.Saw("caption getting"));
  EXPECT_TRUE(windows.Saw("abort off"));
  ASSERT_FALSE(windows.programBar.empty());
  EXPECT_EQ(windows.programBar.back(), 100);
  EXPECT_TRUE(windows.Saw("notice Program read"));
  EXPECT_FALSE(windows.Saw("lines opened"));
}

TEST_F(GetProgramTest, BinaryRetrievalFailures) {
  struct Case {
    const char* name;
    std::vector<std::string> countAnswer;  // the controller's reply to the first "MR1=4"
    std::string message;
  };
  // The bytes 01 and 2C read as 300, and their sum is 1 + 44 = 45, not 99. The text after them is
  // a separate string because the hex escape would otherwise take in the c of chs.
  const std::vector<Case> cases = {
      {"an error reply read as count", {"E22:Unknown"},
       "Controller firmware does not support binary program retrieval!\r\n"},
      {"a wrong count sum", {std::string("\x01\x2C") + "chs=99"}, "Checksum error:\r\nProgram Size: 300\r\nCHS: 99"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    optest::OperationHarness h;
    transfertest::RecordingWindows w;
    transfertest::RecordingView v;
    sim::SimTQx3x& tq = h.Tqx();
    tq.Reply("MR1=4", c.countAnswer);
    new CMachineGetProgram(h.Bus(), 0, &v, nullptr);
    ASSERT_TRUE(h.RunUntil([&] { return h.machines.LiveCount() == 1 && !h.Bus()->IsScanning(); }, 60000));
    EXPECT_TRUE(h.h.questions.Saw(c.message));
    EXPECT_EQ(v.binarySet, 0);
    // The get stops at the count and never asks for the program itself.
    EXPECT_EQ(std::count(h.Wire().begin(), h.Wire().end(), "RX31=32800"), 0);
    EXPECT_EQ(v.document.transfersEnded, 1);
  }
}

// A baud code that 32 bits wrap, or no number, would send a rate the
// controller never had: it is an error reply and the get ends there.
TEST_F(GetProgramTest, ABaudAnswerThatIsNoByteIsAnErrorReply) {
  // 4294967298 is 2 to the power 32 plus 2, so cut to 32 bits it would pass for a plain 2.
  for (const char* answer : {"BAUD=4294967298", "BAUD=fast"}) {
    SCOPED_TRACE(answer);
    optest::OperationHarness h;
    transfertest::RecordingWindows w;
    transfertest::RecordingView v;
    h.Tqx().Reply("BAUD", {answer});
    new CMachineGetProgram(h.Bus(), 0, &v, nullptr);
    ASSERT_TRUE(h.RunUntil([&] { return h.machines.LiveCount() == 1 && !h.Bus()->IsScanning(); }, 60000));
    ASSERT_FALSE(h.Wire().empty());
    EXPECT_EQ(h.Wire().back(), "BAUD") << "nothing follows the refused answer";
    EXPECT_TRUE(h.h.questions.Saw(std::string("'BAUD' resulted in the following:\r\nError: '") + answer + "'"));
    EXPECT_TRUE(v.imported.empty());
  }
}

TEST_F(GetProgramTest, CancelInTheTransferChoiceStillImports) {
  sim::SimKdv2x& kdv = t.Kdv();
  kdv.SetProgram({"JP0"});
  // The copy belongs to the test; the get only fills it in.
  std::unique_ptr<CParameters> set = t.Bus()->CopyCommandList(0);
  ASSERT_NE(set, nullptr);
  windows.choiceOk = false;
  Get(set.get());
  ASSERT_TRUE(windows.Saw("transfer choice"));
  // The choice was opened for a get, not for a send.
  EXPECT_FALSE(windows.asked.sending);
  EXPECT_EQ(view.imported.size(), 1u);
}

TEST_F(GetProgramTest, TheChosenParametersAreReadIntoTheDocumentsSet) {
  sim::SimKdv2x& kdv = t.Kdv();
  kdv.SetProgram({"JP0"});
  kdv.Store().Set("PR", std::nullopt, "2000");
  std::unique_ptr<CParameters> set = t.Bus()->CopyCommandList(0);
  ASSERT_NE(set, nullptr);
  // Ticks the parameters in the choice the recording window will hand back, so it has to be set
  // before the get runs.
  windows.choice.setup = true;
  Get(set.get());
  EXPECT_EQ(set->Find("PR")->GetText(), "2000");
  EXPECT_EQ(view.imported.size(), 1u);
  ASSERT_FALSE(windows.parameterBar.empty());
  EXPECT_TRUE(windows.Saw("caption getting")) << "a progress window opens for the parameters";
}

TEST_F(GetProgramTest, AnAbortedGetEndsWithoutTellingTheDocument) {
  sim::SimKdv2x& kdv = t.Kdv();
  kdv.SetProgram({"JP0"});
  kdv.SetLate(20);
  auto* get = new CMachineGetProgram(t.Bus(), 0, &view, nullptr);
  // Comes before any tick has run, with the answers late as well, so nothing has arrived yet. The
  // pointer is not used again, since the operation goes away by itself.
  get->Abort();
  ASSERT_TRUE(t.RunUntilIdle(30000));
  EXPECT_TRUE(view.imported.empty());
  // A get that fails reports its end to the document once; an aborted one does not.
  EXPECT_EQ(view.document.transfersEnded, 0);
}

TEST_F(GetProgramTest, AProgramStateQueryTheBusRefusesIsTriedAgain) {
  sim::SimKdv2x& kdv = t.Kdv();
  kdv.SetProgram({"JP0"});
  linktest::RecordingRequester holder;
  // While another requester holds the address, the bus turns the query down. Unlocking takes the
  // same requester that locked.
  ASSERT_TRUE(t.Bus()->Lock(0, &holder));
  new CMachineGetProgram(t.Bus(), 0, &view, nullptr);
  t.h.RunFor(300);
  // The refused query never reached the wire, so the listing below can only come from a later try.
  EXPECT_EQ(Sent("PROGSTAT"), 0);
  ASSERT_TRUE(t.Bus()->Unlock(0, &holder));
  ASSERT_TRUE(t.RunUntilIdle(30000));
  EXPECT_EQ(view.imported, (std::vector<std::string>{"JP0\r\n"}));
}

TEST_F(GetProgramTest, NoAnswerToTheListingIsReported) {
  sim::SimKdv2x& kdv = t.Kdv();
  // An empty list of lines means the controller stays silent to this command.
  kdv.Reply("LIST", {});
  Get();
  EXPECT_TRUE(t.h.questions.Saw("Could not get program, since the controller did not respond."));
  EXPECT_TRUE(view.imported.empty());
  EXPECT_EQ(view.document.transfersEnded, 1);
}

// The program block stops short and ends some way: the line is taken again
// afterwards, for a read and for a second get.
TEST_F(GetProgramTest, HoweverAShortBlockEndsLaterAnswersAndBlocksArrive) {
  struct Case {
    const char* name;
    // Gets the operation too, because one of the ways to end is to delete it.
    std::function<void(optest::OperationHarness&, CMachineGetProgram*)> end;
    bool reported;  // the get says it heard nothing
  };
  const auto reopen = [](optest::OperationHarness& h) {
    ASSERT_TRUE(h.Bus()->ChangePortSettings(1, 9600, 0, 1, 8));
  };
  const std::vector<Case> cases = {
      {"by its time-out", [](optest::OperationHarness&, CMachineGetProgram*) {}, true},
      {"by the port closing and opening again",
       [&](optest::OperationHarness& h, CMachineGetProgram*) {
         h.Bus()->ClosePort();
         reopen(h);
       },
       true},
      {"by the port opening in other settings and back",
       [&](optest::OperationHarness& h, CMachineGetProgram*) {
         // Two toggles bring the line format back to what the controller uses; one would leave
         // later answers unreadable.
         h.Bus()->ToggleLineFormat();
         h.Bus()->ToggleLineFormat();
       },
       true},
      {"by the line being lost",
       [&](optest::OperationHarness& h, CMachineGetProgram*) {
         h.h.line.Hangup();
         h.h.RunFor(2);
         // The replugged line may have another path, so the port's variable is set anew before
         // reopening.
         h.h.line.Replug();
         ::setenv("QV_COM1", h.h.line.SlavePath().c_str(), 1);
         reopen(h);
       },
       true},
      {"by the operation going", [](optest::OperationHarness&, CMachineGetProgram* get) { delete get; }, false},
  };
  const std::vector<std::uint8_t> image = Image(300);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the harness so that it is destroyed after it: the bus is given its address
    // below.
    linktest::RecordingRequester read;
    optest::OperationHarness h;
    transfertest::RecordingWindows w;
    transfertest::RecordingView v;
    sim::SimTQx3x& tq = h.Tqx();
    tq.SetProgramImage(image);
    tq.CutUploadAfter(100);
    auto* get = new CMachineGetProgram(h.Bus(), 0, &v, nullptr);
    // The first of these reads fetches the count, the second the program, so the wait ends with
    // the block that will be cut under way.
    ASSERT_TRUE(h.RunUntil([&] { return std::count(h.Wire().begin(), h.Wire().end(), "MR1=4") == 2; }, 30000));
    h.h.RunFor(5);
    c.end(h, get);
    ASSERT_TRUE(h.RunUntil([&] { return h.machines.LiveCount() == 1; }, 30000));
    // Deleting the operation leaves nobody to report, so that case alone expects no message.
    EXPECT_EQ(h.h.questions.Saw("Could not get program, since the controller did not respond."), c.reported);
    EXPECT_EQ(v.binarySet, 0);

    ASSERT_TRUE(h.Bus()->SendCommand(0, "RX32", &read));
    ASSERT_TRUE(h.RunUntil([&] { return !read.events.empty() && !h.Bus()->IsBusy(); }, 5000));
    // The register still holds the length set for the broken block. Leftover bytes of that block
    // would show up in front of this answer.
    EXPECT_EQ(read.events, std::vector<std::string>{"answer:RX32=300\r|300\r"});

    // A fresh view, so the bytes can only come from the second get. The cut is not lifted by hand,
    // yet this block has to arrive whole.
    transfertest::RecordingView again;
    new CMachineGetProgram(h.Bus(), 0, &again, nullptr);
    ASSERT_TRUE(h.RunUntil([&] { return h.machines.LiveCount() == 1; }, 30000));
    EXPECT_EQ(again.binary, image);
  }
}

}  // namespace
