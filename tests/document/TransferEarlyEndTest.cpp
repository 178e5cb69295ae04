/*
 * Ends text transfers early in a chosen way and checks that the messages agree with the program
 * the simulated controller really holds. Each row of the table gives a transfer, an end, a
 * controller family and the expected outcome, and one test body plays them all. Ends that consist
 * of a silent or refusing controller are scripted as replies before the transfer begins. The
 * others strike from the hook that runs after a tick, once the controller has heard a chosen line.
 * Messages, stored program and opened listings are compared after the transfer is gone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>

#include "document/CMachineCompareProgram.h"
#include "document/CMachineGetProgram.h"
#include "document/CMachineSendProgram.h"
#include "document/ProgramText.h"
#include "tests/document/TransferTestKit.h"
#include "tests/machines/OperationTestKit.h"
#include "tests/machines/TransferEnds.h"

namespace {

using platform::Answer;

// A text transfer ends early, amid its lines, each way it can: the messages
// say, after the transfer's own, which program the controller now holds,
// and that is the one the simulated controller holds. A get never writes the
// controller's program: its own messages say enough, and an abort, which has
// none, says that the controller keeps its program.
enum class Transfer { TextSend, CompareFirstSend, CompareSecondSend, TextGet };
// ExitUnanswered: every line went in, leaving program mode got no answer; FollowUpUnanswered:
// program mode was left, the power-up query after it got none.
enum class End { TimeOut, ErrorAnswer, ExitUnanswered, FollowUpUnanswered, Restart, LineLost, Abort, Close };
enum class Family { Kdv2x, TQx3x };
// What the simulated controller holds afterwards.
enum class Holds { Former, PartOfDocument, Document, PartOfFormer };

const char* const kIncomplete = "Program transfer stopped!\r\nThe controller now holds an incomplete program.";
const char* const kWhole = "Program transfer stopped!\r\nThe controller now holds the whole Velantro 32 program.";
// The statement and the offer are one message, so a row lists a single text for both.
const char* const kOfferIncomplete =
    "Program transfer stopped!\r\nThe controller now holds an incomplete program.\r\n"
    "Open the controller's former program in a new document?";
const char* const kOfferPartOfFormer =
    "Program transfer stopped!\r\nThe controller now holds part of its former program.\r\n"
    "Open the controller's former program in a new document?";
const char* const kPartial = "Program partially sent to controller...\r\n(First line NOT sent is highlighted)";
const char* const kAborted = "Compare Aborted...";
using optest::kLineLostSaid;
const char* const kNoGet = "Could not get program, since the controller did not respond.";
const char* const kKept = "Program transfer stopped!\r\nThe controller keeps its former program.";

struct Row {
  const char* name;
  Transfer transfer;
  End end;
  Family family;
  std::vector<std::string> says;  // every message, in order; one ending in '*' is matched as a start
  Holds holds;
  bool formerOpened;  // the offer of the former program was taken
};
// Makes a failing row print as its name instead of as raw bytes.
void PrintTo(const Row& r, std::ostream* os) { *os << r.name; }

std::string NoResponse(const std::string& line) {
  return "No response when sending program...\r\nCommand: \"" + line + "\"";
}
std::string ErrorText(const std::string& line) {
  return "'" + line + "' resulted in the following:\r\nError: 'E12:Bad value'\r\n\r\nPlease correct the problem.";
}

// Numbering starts at 1 while indexes start at 0, so element 2 of Numbered("MR=", 6) is MR=3.
std::vector<std::string> Numbered(const std::string& command, int count) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) lines.push_back(command + std::to_string(i));
  return lines;
}

// The last line gets its CR LF too, as in a whole program text.
std::string Text(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The size is compared first, so equal never reads past the end of whole. A complete program is
// not a proper prefix, but an empty one is.
bool ProperPrefix(const std::vector<std::string>& part, const std::vector<std::string>& whole) {
  return part.size() < whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

class TransferEarlyEnd : public ::testing::TestWithParam<Row> {
protected:
  // The two programs share no line, so a line or a stored program shows at once which of them was
  // being sent. With six lines, a strike at the third leaves lines on both sides of it.
  const std::vector<std::string> former = Numbered("MA=", 6);
  const std::vector<std::string> document = Numbered("MR=", 6);

  // The line the end strikes: the third of the send concerned; the listing for a get.
  std::string Strike(Transfer transfer) const {
    switch (transfer) {
      case Transfer::TextSend:
      case Transfer::CompareFirstSend:
        return document[2];
      case Transfer::CompareSecondSend:
        // A compare sends the document's program first and then puts the former one back, so a
        // line of the former program marks the second send.
        return former[2];
      case Transfer::TextGet:
        return "LIST";
    }
    return "";
  }

  // Returns the common base, so the test body works the same for both families.
  sim::SimFamilyController& Controller(Family family) {
    if (family == Family::TQx3x) return t.Tqx();
    return t.Kdv();
  }

  CMachine* Begin(Transfer transfer) {
    // Set for every transfer, so that the view shows the same program that a send is given
    // directly.
    view.text = Text(document);
    switch (transfer) {
      case Transfer::TextSend: {
        auto* send = new CMachineSendProgram(t.Bus(), 0, Text(document), &view, ProgramFlowOptions{});
        send->Start();
        return send;
      }
      case Transfer::CompareFirstSend:
      case Transfer::CompareSecondSend: {
        auto* compare = new CMachineCompareProgram(t.Bus(), 0, &view.document);
        compare->Start();
        return compare;
      }
      case Transfer::TextGet:
        // Unlike the send and the compare, the get has no Start call here.
        return new CMachineGetProgram(t.Bus(), 0, &view, nullptr);
    }
    return nullptr;
  }

  // As a closing document does: it tells what a stop leaves, then aborts.
  void Close(CMachine* machine) {
    // Filled while the transfer still runs, because the text depends on how far it has come; it is
    // shown only after the abort.
    std::string said;
    if (auto* send = dynamic_cast<CMachineSendProgram*>(machine)) {
      said = programtext::StoppedTransferText(send->HoldsIfStoppedNow());
      send->DetachDocument();
    } else if (auto* compare = dynamic_cast<CMachineCompareProgram*>(machine)) {
      // The pointer is null while the controller's former program is not in danger; then the plain
      // text about the stop is enough.
      if (compare->FormerProgramAtRisk()) {
        said = programtext::FormerProgramOffer(compare->HoldsIfStoppedNow());
        // The listing is read through a pointer obtained from the compare, so it is passed on
        // before the compare is detached and aborted.
        view.document.OpenControllerListing(*compare->FormerProgramAtRisk());
      } else {
        said = programtext::StoppedTransferText(compare->HoldsIfStoppedNow());
      }
      compare->DetachDocument();
    } else if (auto* get = dynamic_cast<CMachineGetProgram*>(machine)) {
      // A get leaves the controller's program alone, so nothing is said and the question below is
      // skipped.
      get->DetachDocument();
    }
    machine->Abort();
    if (!said.empty()) platform::Questions().Ask(said, "Velantro32", platform::Buttons::Ok, platform::Icon::Warning);
  }

  // From the moment the controller hears the strike line on, before it answers it.
  void StrikeLater(End end, const std::string& strike, sim::SimFamilyController& controller, CMachine* machine) {
    // Without the delay the answer could arrive in the same tick as the line, and the strike would
    // come too late.
    controller.SetLate(20);
    // The hook goes on running after the transfer has ended, when machine no longer points to
    // anything; this flag tells it so.
    const std::shared_ptr<const bool> alive = machine->Lifetime().Watch();
    bool struck = false;
    // Captures copies, since the hook outlives this call and its parameters; only the controller
    // is taken by reference. The lambda is mutable because it sets its own copy of struck, which
    // limits it to one strike.
    t.afterTick = [=, this, &controller]() mutable {
      if (struck || controller.Count(strike) == 0) return;
      struck = true;
      // A restart and a lost line act on the controller and the connection, not on the operation,
      // so they need no check that it is alive.
      if (end == End::Restart) {
        controller.Restart();
        return;
      }
      if (end == End::LineLost) {
        t.h.line.Hangup();
        return;
      }
      if (!*alive) return;
      if (end == End::Abort) {
        machine->Abort();
      } else {
        Close(machine);
      }
    };
  }

  optest::OperationHarness t;
  transfertest::RecordingWindows windows;
  transfertest::RecordingView view;
};

TEST_P(TransferEarlyEnd, SaysWhatTheControllerNowHolds) {
  const Row& row = GetParam();
  sim::SimFamilyController& controller = Controller(row.family);
  controller.SetProgram(former);
  const std::string strike = Strike(row.transfer);
  // An empty list keeps the controller silent on this line; the other lines are answered as usual.
  if (row.end == End::TimeOut) controller.Reply(strike, {});
  if (row.end == End::ErrorAnswer) controller.Reply(strike, {"E12:Bad value"});
  if (row.end == End::ExitUnanswered) controller.Reply("EXIT", {});
  // EP is asked after program mode was left, so the controller already holds the whole document by
  // then.
  if (row.end == End::FollowUpUnanswered) controller.Reply("EP", {});
  // Both offers contain these words, so one expectation serves the first and the second send of a
  // compare.
  if (row.formerOpened) t.h.questions.Expect("former program", Answer::Yes);
  CMachine* machine = Begin(row.transfer);
  // Relies on the order of the enum: Restart, LineLost, Abort and Close come last and need the
  // hook. A new end that is scripted as a reply has to stand before Restart.
  if (row.end >= End::Restart) StrikeLater(row.end, strike, controller, machine);
  // Only the idle operation is left and the bus is not scanning.
  ASSERT_TRUE(t.RunUntil([&] { return t.machines.LiveCount() == 1 && !t.Bus()->IsScanning(); }, 60000));
  // Leaves time for a late message or a follow-up operation, which the checks below would then
  // notice.
  t.h.RunFor(2000);
  EXPECT_EQ(t.machines.LiveCount(), 1) << "the transfer has ended";

  optest::ExpectSaidInOrder(t.h.questions.Texts(), row.says);
  switch (row.holds) {
    case Holds::Former:
      EXPECT_EQ(controller.Program(), former);
      break;
    case Holds::Document:
      EXPECT_EQ(controller.Program(), document);
      break;
    case Holds::PartOfDocument:
      // The exact length is left open: with the strike at MR=3 the controller may hold two lines
      // or three, but never all six and never a line of the other program.
      EXPECT_TRUE(ProperPrefix(controller.Program(), document)) << ::testing::PrintToString(controller.Program());
      break;
    case Holds::PartOfFormer:
      EXPECT_TRUE(ProperPrefix(controller.Program(), former)) << ::testing::PrintToString(controller.Program());
      break;
  }
  EXPECT_EQ(view.document.openedListings.size(), row.formerOpened ? 1u : 0u);
  // A failed EXPECT does not stop the test, so the index below needs its own guard against an
  // empty list.
  if (row.formerOpened && !view.document.openedListings.empty()) {
    EXPECT_EQ(view.document.openedListings[0], Text(former));
  }
  // A transfer that ended early must deliver no result, neither a comparison nor an imported text.
  EXPECT_TRUE(view.document.compared.empty());
  EXPECT_TRUE(view.imported.empty());
}

using T = Transfer;
using E = End;
using F = Family;
using H = Holds;

// A restart strikes once the third line is heard, and the next one, MR=4 or MA=4, is reported as
// unanswered. A lost line names the third line and then EXIT, since leaving program mode is still
// tried. In a compare, the TQx3x rows expect no offer and no opened listing, while the Kdv2x rows
// expect both. The second send of a compare leaves part of the former program, so its rows use the
// other offer text.
INSTANTIATE_TEST_SUITE_P(
    Rows, TransferEarlyEnd,
    ::testing::Values(
        Row{"TextSendTimeOut", T::TextSend, E::TimeOut, F::Kdv2x, {NoResponse("MR=3"), kIncomplete}, H::PartOfDocument,
            false},
        Row{"TextSendTimeOutTQx3x", T::TextSend, E::TimeOut, F::TQx3x, {NoResponse("MR=3"), kIncomplete},
            H::PartOfDocument, false},
        Row{"TextSendErrorAnswer", T::TextSend, E::ErrorAnswer, F::Kdv2x, {ErrorText("MR=3"), kIncomplete},
            H::PartOfDocument, false},
        Row{"TextSendExitUnanswered", T::TextSend, E::ExitUnanswered, F::Kdv2x, {NoResponse("EXIT"), kWhole},
            H::Document, false},
        Row{"TextSendFollowUpUnanswered", T::TextSend, E::FollowUpUnanswered, F::Kdv2x, {NoResponse("EP"), kWhole},
            H::Document, false},
        Row{"TextSendRestart", T::TextSend, E::Restart, F::Kdv2x, {NoResponse("MR=4"), kIncomplete},
            H::PartOfDocument, false},
        Row{"TextSendLineLost", T::TextSend, E::LineLost, F::Kdv2x,
            {kLineLostSaid, NoResponse("MR=3"), NoResponse("EXIT"), kIncomplete}, H::PartOfDocument, false},
        Row{"TextSendAbort", T::TextSend, E::Abort, F::Kdv2x, {kPartial}, H::PartOfDocument, false},
        Row{"TextSendClose", T::TextSend, E::Close, F::Kdv2x, {kIncomplete}, H::PartOfDocument, false},

        Row{"CompareFirstSendTimeOut", T::CompareFirstSend, E::TimeOut, F::Kdv2x,
            {NoResponse("MR=3"), kAborted, kOfferIncomplete}, H::PartOfDocument, true},
        Row{"CompareFirstSendTimeOutTQx3x", T::CompareFirstSend, E::TimeOut, F::TQx3x,
            {NoResponse("MR=3"), kAborted, kIncomplete}, H::PartOfDocument, false},
        Row{"CompareFirstSendErrorAnswer", T::CompareFirstSend, E::ErrorAnswer, F::Kdv2x,
            {ErrorText("MR=3"), kAborted, kOfferIncomplete}, H::PartOfDocument, true},
        Row{"CompareFirstSendLineLost", T::CompareFirstSend, E::LineLost, F::Kdv2x,
            {kLineLostSaid, NoResponse("MR=3"), NoResponse("EXIT"), kOfferIncomplete}, H::PartOfDocument, true},
        Row{"CompareFirstSendAbort", T::CompareFirstSend, E::Abort, F::Kdv2x, {kAborted, kOfferIncomplete},
            H::PartOfDocument, true},
        Row{"CompareFirstSendAbortTQx3x", T::CompareFirstSend, E::Abort, F::TQx3x, {kAborted, kIncomplete},
            H::PartOfDocument, false},
        Row{"CompareFirstSendClose", T::CompareFirstSend, E::Close, F::Kdv2x, {kOfferIncomplete}, H::PartOfDocument,
            true},

        Row{"CompareSecondSendTimeOut", T::CompareSecondSend, E::TimeOut, F::Kdv2x,
            {NoResponse("MA=3"), kAborted, kOfferPartOfFormer}, H::PartOfFormer, true},
        Row{"CompareSecondSendErrorAnswer", T::CompareSecondSend, E::ErrorAnswer, F::Kdv2x,
            {ErrorText("MA=3"), kAborted, kOfferPartOfFormer}, H::PartOfFormer, true},
        Row{"CompareSecondSendRestart", T::CompareSecondSend, E::Restart, F::Kdv2x,
            {NoResponse("MA=4"), kAborted, kOfferPartOfFormer}, H::PartOfFormer, true},
        Row{"CompareSecondSendLineLost", T::CompareSecondSend, E::LineLost, F::Kdv2x,
            {kLineLostSaid, NoResponse("MA=3"), NoResponse("EXIT"), kOfferPartOfFormer}, H::PartOfFormer, true},
        Row{"CompareSecondSendAbort", T::CompareSecondSend, E::Abort, F::Kdv2x, {kAborted, kOfferPartOfFormer},
            H::PartOfFormer, true},
        Row{"CompareSecondSendClose", T::CompareSecondSend, E::Close, F::Kdv2x, {kOfferPartOfFormer}, H::PartOfFormer,
            true},

        Row{"TextGetTimeOut", T::TextGet, E::TimeOut, F::Kdv2x, {kNoGet}, H::Former, false},
        Row{"TextGetErrorAnswer", T::TextGet, E::ErrorAnswer, F::Kdv2x, {"Could not get program...\r\n\r\n*"},
            H::Former, false},
        Row{"TextGetLineLost", T::TextGet, E::LineLost, F::Kdv2x, {kLineLostSaid, kNoGet}, H::Former, false},
        Row{"TextGetAbort", T::TextGet, E::Abort, F::Kdv2x, {kKept}, H::Former, false},
        Row{"TextGetClose", T::TextGet, E::Close, F::Kdv2x, {}, H::Former, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
