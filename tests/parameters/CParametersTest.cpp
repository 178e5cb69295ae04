/*
 * Checks how a parameter set reads from bytes, copies, sorts, counts values by page and hands its
 * transfers on. Most tests build the same five-record sample in memory, parse it with ReadSet and
 * often copy the result, because a read set keeps file order and has no page counts while a copy
 * is sorted and counted. The transfer tests install a recorder through the global
 * SetParameterTransfers hook and compare the calls it logged. The recorder takes itself out again
 * when destroyed, so a later test starts with none installed.
 */
#include <gtest/gtest.h>

#include "parameters/CParameter.h"
#include "parameters/CParameters.h"
#include "parameters/IParameterTransfers.h"
#include "tests/parameters/CommandListBytes.h"
#include "tests/support/ScriptedQuestions.h"

using namespace commandlist_bytes;

namespace {

// Tags 0 (set text, page 0), 1 and 2 (page 1), 3 (page 2).
Bytes SampleFile() {
  // Tags 1 and 2 share page 1, so a parameter carrying both, as CB does, shows whether a page
  // counts it twice.
  Bytes file = FileHead(6, {{0, "Set", 0}, {1, "Main", 1}, {2, "Main too", 1}, {3, "Basic", 2}});
  file.Then(IntRecord("PPAR", 1, 1, 0, 9, {0, 3}));
  Bytes cb;
  cb.Head("CB", kIntCode | kHasValue | kIndexed | kPerIndex, "Control bit").U32(1).U32(32);
  // Odd indices hold 1 and even ones 0, one value for each index from 1 to 32; later checks rely
  // on index 3 reading 1.
  for (int i = 1; i <= 32; ++i) cb.I32(i % 2);
  file.Then(cb.Tags({0, 1, 2}));
  file.Then(IntRecord("IP", 0, 1, 0, 1, {1}));
  file.Then(IntRecord("ADDR", 0, 1, 0, 255, {0}));
  file.Then(DoubleRecord("KP", 1.0, 0.1, 0.0, 5.0, {3}));
  return file;
}

// Walks the set by its own links until GetNext returns null, so the result shows the order the set
// keeps.
std::vector<std::string> Names(const CParameters& set) {
  std::vector<std::string> names;
  for (CParameter* p = set.GetFirst(); p; p = set.GetNext(p)) names.push_back(p->GetName());
  return names;
}

TEST(CParameters, CopyIsInNameOrderAndCountsItsPages) {
  auto file = ReadSet(SampleFile());
  EXPECT_EQ(Names(*file), (std::vector<std::string>{"PPAR", "CB", "IP", "ADDR", "KP"}));
  EXPECT_EQ(file->GetPageCount(1), 0) << "a set read from a file counts no page values";

  CParameters copy(*file);
  EXPECT_EQ(Names(copy), (std::vector<std::string>{"ADDR", "CB", "IP", "KP", "PPAR"}));
  // Page 0 is reached through tag 0: PPAR gives 1, CB one for each of its 32 indices and ADDR 1,
  // together 34. CountTagged below counts parameters instead of values, so the same tag gives 3.
  EXPECT_EQ(copy.GetPageCount(0), 1 + 32 + 1);
  EXPECT_EQ(copy.GetPageCount(1), 32 + 1) << "CB counts once although two of its tags are on page 1";
  EXPECT_EQ(copy.GetPageCount(2), 2);
  EXPECT_EQ(copy.GetPageCount(9), 0);
  EXPECT_EQ(copy.CountTagged(0), 3);
  EXPECT_EQ(copy.GetFamily(), "KDV2xx");
  EXPECT_EQ(copy.GetAddress(), 1);

  copy.Find("CB")->SetIntAt(3, 7);
  EXPECT_EQ(file->Find("CB")->GetIntAt(3), 1) << "the copy is deep";
  EXPECT_EQ(copy.GetNext(file->Find("CB")), nullptr) << "a parameter of another set has no next here";

  // Copying a set that is already sorted and counted must change neither: page 1 stays at CB's 32
  // values plus IP, not double that.
  CParameters second(copy);
  EXPECT_EQ(Names(second), Names(copy));
  EXPECT_EQ(second.GetPageCount(1), 33);
}

TEST(CParameters, SetNameIsNotCopied) {
  auto file = ReadSet(SampleFile());
  // The name is set on the source only, and the copy still comes out with an empty one.
  file->SetName("Axis 1");
  CParameters copy(*file);
  EXPECT_EQ(copy.GetName(), "");
}

TEST(CParameters, FindIsExact) {
  auto set = ReadSet(SampleFile());
  EXPECT_TRUE(set->Find("CB"));
  EXPECT_EQ(set->Find("cb"), nullptr);
  EXPECT_EQ(set->Find("C"), nullptr);
  EXPECT_EQ(set->Find(""), nullptr);
}

TEST(CParameters, PagesOfAParameter) {
  // The set read here lives only to the end of this statement; the copy can be used afterwards
  // because it owns its parameters.
  CParameters set(*ReadSet(SampleFile()));
  CParameter* kp = set.Find("KP");
  EXPECT_TRUE(set.IsOnPage(kp, 2));
  EXPECT_FALSE(set.IsOnPage(kp, 1));
  EXPECT_TRUE(set.IsOnAnyPage(kp, {0, 2}));
  EXPECT_FALSE(set.IsOnAnyPage(kp, {0, 1}));
  EXPECT_FALSE(set.IsOnAnyPage(kp, {}));

  set.AddTag(7, "Later", 1);  // a new tag on an old page does not recount the page
  kp->AddTag(7);
  EXPECT_TRUE(set.IsOnPage(kp, 1));
  EXPECT_EQ(set.GetPageCount(1), 33);
  // Tag 8 arrives while no parameter carries it, so page 5 is counted as 0, and giving the tag to
  // IP afterwards does not raise that.
  set.AddTag(8, "New page", 5);
  set.Find("IP")->AddTag(8);
  set.AddPage(6);
  EXPECT_EQ(set.GetPageCount(5), 0) << "the page was counted when its tag came";
  // The reverse order: KP carries tag 9 before the set knows it, so page 7 finds one value when
  // the tag is added.
  kp->AddTag(9);
  set.AddTag(9, "Counted", 7);
  EXPECT_EQ(set.GetPageCount(7), 1);
}

TEST(CParameters, DuplicateNamesAreRefusedOnEachCopy) {
  testing_support::ScriptedQuestions questions;
  Bytes file = FileHead(6, {});
  // Reading keeps both records named A without a message; each of the two copies then refuses the
  // second one, which gives exactly two messages, and keeps the value 1.
  file.Then(IntRecord("A", 1, 1, 0, 9, {})).Then(IntRecord("A", 2, 1, 0, 9, {}));
  auto set = ReadSet(file);
  EXPECT_EQ(set->Find("A")->GetInt(), 1) << "the first of a name is found";
  CParameters copy(*set);
  CParameters again(*set);
  EXPECT_EQ(questions.Texts(), std::vector<std::string>(2, "ERROR: Parameter \"A\" already in list..."));
  EXPECT_EQ(Names(copy), std::vector<std::string>{"A"});
  EXPECT_EQ(copy.Find("A")->GetInt(), 1);
}

TEST(CParameters, AddInsertsBeforeTheFirstGreaterName) {
  auto set = ReadSet(SampleFile());
  // PPAR, the first entry, is already greater than D, so D lands at the front although ADDR and CB
  // further on sort before it.
  set->Add(ReadParameter(IntRecord("D", 0, 1, 0, 1, {})));  // file order: before the first greater name
  EXPECT_EQ(Names(*set), (std::vector<std::string>{"D", "PPAR", "CB", "IP", "ADDR", "KP"}));
  CParameters copy(*set);
  copy.Add(ReadParameter(IntRecord("E", 0, 1, 0, 1, {1})));
  // No name is greater than Z, so it goes to the end; "0" sorts before the letters and goes to the
  // front. Only E carries a tag on page 1, which lifts that count from 33 to 34.
  copy.Add(ReadParameter(IntRecord("Z", 0, 1, 0, 1, {})));
  copy.Add(ReadParameter(IntRecord("0", 0, 1, 0, 1, {})));
  EXPECT_EQ(Names(copy), (std::vector<std::string>{"0", "ADDR", "CB", "D", "E", "IP", "KP", "PPAR", "Z"}));
  EXPECT_EQ(copy.GetPageCount(1), 34);
}

TEST(CParameters, SetAddressReachesTheAddrParameter) {
  auto set = ReadSet(SampleFile());
  set->SetAddress(12);
  EXPECT_EQ(set->GetAddress(), 12);
  EXPECT_EQ(set->Find("ADDR")->GetInt(), 12);
  // Without an ADDR parameter only the set's own address changes, and A keeps its 4.
  auto bare = ReadSet(FileHead(6, {}).Then(IntRecord("A", 4, 1, 0, 9, {})));
  bare->SetAddress(9);
  EXPECT_EQ(bare->GetAddress(), 9);
  EXPECT_EQ(bare->Find("A")->GetInt(), 4);
}

class RecordingTransfers : public IParameterTransfers {
public:
  // Installs itself for the whole program, so only one recorder should live at a time.
  RecordingTransfers() { SetParameterTransfers(this); }
  ~RecordingTransfers() override { SetParameterTransfers(nullptr); }

  bool SendCommand(CControllerBus*, std::uint8_t address, const std::string& line, CMachine* requester) override {
    calls.push_back("send " + std::to_string(address) + " " + line + (requester ? " for requester" : ""));
    return accept;
  }
  void StartSingleCommand(CControllerBus*, std::uint8_t address, const std::string& line) override {
    calls.push_back("single " + std::to_string(address) + " " + line);
  }
  void StartSendParameter(CParameters&, CParameter* parameter, CParmAnswer*) override {
    calls.push_back("send parameter " + parameter->GetName());
  }
  void StartSendParameterAt(CParameters&, CParameter* parameter, int index, CParmAnswer*) override {
    calls.push_back("send parameter " + parameter->GetName() + std::to_string(index));
  }
  CMachineGetParameters* CreateGetParameters(CParameters&, int page, CParmAnswer*, bool skip) override {
    calls.push_back("get page " + std::to_string(page) + (skip ? " skipping the program check" : ""));
    return nullptr;
  }
  void StartGetParameterAt(CParameters&, CParameter* parameter, int index) override {
    calls.push_back("get " + parameter->GetName() + std::to_string(index));
  }
  void ParametersDeleted(CParameters& set) override {
    calls.push_back("gone " + std::to_string(set.GetAddress()));
  }

  bool accept = true;
  std::vector<std::string> calls;
};

TEST(CParameters, ValuesTravelAsCommandLines) {
  auto set = ReadSet(SampleFile());
  set->SetAddress(4);
  auto* requester = reinterpret_cast<CMachine*>(set.get());  // only passed on, never used
  // Declared after the set, so it is uninstalled before the set is destroyed and that deletion
  // reaches no dead recorder.
  RecordingTransfers transfers;
  EXPECT_TRUE(set->SendValue(set->Find("KP"), nullptr));
  // Only a send with a requester can be refused: it goes through SendCommand, whose result is
  // passed back. Without one the line goes to StartSingleCommand, which returns nothing, so the CB
  // send below still reports true.
  transfers.accept = false;
  EXPECT_FALSE(set->SendValue(set->Find("PPAR"), requester));
  EXPECT_TRUE(set->SendValueAt(set->Find("CB"), 3, nullptr));
  // A null parameter gives false and leaves no entry in the recorded calls, with or without a
  // requester.
  EXPECT_FALSE(set->SendValue(nullptr, nullptr));
  EXPECT_FALSE(set->SendValueAt(nullptr, 1, requester));
  set->SendParameter(set->Find("KP"), nullptr);
  set->SendParameterAt(set->Find("CB"), 2, nullptr);
  set->GetParameters(1, nullptr, true);
  set->GetParameterAt(set->Find("CB"), 5);
  EXPECT_EQ(transfers.calls, (std::vector<std::string>{"single 4 KP=1.0", "send 4 PPAR=1 for requester",
                                                        "single 4 CB3=1", "send parameter KP", "send parameter CB2",
                                                        "get page 1 skipping the program check", "get CB5"}));
}

// Whoever deletes a set, replaced or copied, the operations on it hear of it.
TEST(CParameters, EverySetThatGoesSaysSo) {
  // Must outlive the sets: the last one is deleted at the end of the test and still reports here,
  // after the comparison.
  RecordingTransfers transfers;
  auto set = ReadSet(SampleFile());
  set->SetAddress(4);
  auto copy = std::make_unique<CParameters>(*set);
  copy->SetAddress(7);
  copy.reset();
  // The new set is built before the assignment deletes the old one, which reports its address 4.
  set = ReadSet(SampleFile());
  EXPECT_EQ(transfers.calls, (std::vector<std::string>{"gone 7", "gone 4"}));
}

TEST(CParameters, TransfersFailCleanlyWhileNoneIsInstalled) {
  auto set = ReadSet(SampleFile());
  EXPECT_FALSE(set->SendValue(set->Find("KP"), nullptr));
  EXPECT_FALSE(set->SendValueAt(set->Find("CB"), 1, nullptr));
  EXPECT_EQ(set->GetParameters(1, nullptr, false), nullptr);
  // These three return nothing, so the test only asks that they come back without a recorder to
  // call.
  set->SendParameter(set->Find("KP"), nullptr);
  set->SendParameterAt(set->Find("CB"), 1, nullptr);
  set->GetParameterAt(set->Find("CB"), 1);
}

}  // namespace
