/*
 * Feeds hand-built command list files in format versions 2 to 6 through the file loader and checks
 * the resulting parameter set and the messages raised. A test typically appends records to a byte
 * buffer, the fixture writes the buffer to a temporary file and loads it, and the test then asks
 * the set for values, captions, lists and tags. The fixture's question object collects message
 * texts meanwhile, so a test can demand silence or an exact list. A test that loads several files
 * in a row has to clear those texts between loads.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "parameters/CByteReader.h"
#include "parameters/CCommandListFile.h"
#include "parameters/CParameter.h"
#include "parameters/CParameters.h"
#include "parameters/CSortedList.h"
#include "tests/parameters/CommandListBytes.h"
#include "tests/support/ScriptedQuestions.h"

using namespace commandlist_bytes;

namespace {

// The name in brackets is the third argument of LoadPath, not the temporary path the bytes come
// from.
const char* kInvalid = "Error: Commandlist for controller is invalid! (KDV2x.QVC)";
const char* kVersion = "Couldn't read commandlist for controller (Fileformat MUST be version 2, 3, 4, 5 or 6!)";

class CommandListFileTest : public testing::Test {
protected:
  // Returns null when the version is refused. Otherwise the caller owns a set that must already be
  // complete, because the file is deleted before the return.
  std::unique_ptr<CParameters> Load(const Bytes& file) {
    // The process id keeps test processes running side by side from overwriting each other's file.
    // Tests within one process reuse the path in turn.
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("qv_params_" + std::to_string(::getpid()) + "_KDV2x.QVC");
    {
      // The inner block ends the stream's life, so the bytes are flushed and the file is closed
      // before it is loaded. Binary mode stops platforms with text translation from altering 0x0A
      // bytes and shifting the fields behind them.
      std::ofstream out(path, std::ios::binary);
      out.write(reinterpret_cast<const char*>(file.data.data()), static_cast<std::streamsize>(file.data.size()));
    }
    auto set = CCommandListFile::LoadPath("KDV2xx", path.string(), "KDV2x.QVC", 3, nullptr);
    std::filesystem::remove(path);
    return set;
  }

  // A new fixture is built for each test, so the list starts empty. It must exist before the load,
  // since messages are raised during reading.
  testing_support::ScriptedQuestions questions;
};

TEST_F(CommandListFileTest, Version2ReadsEveryFieldWhateverTheFlags) {
  Bytes file = FileHead(2, {{0, "Set", 0}});
  // Not indexed, no value or limit flags: index range, value and limits are still there.
  file.Head("A", kIntCode, "Alpha").U32(0).U32(0).I32(42).I32(2).I32(0).I32(50).Tags({0});
  // Indexed with bits 6 and 7, which version 2 does not know: one value, the register's default.
  file.Head("R", kIntCode | kHasValue | kIndexed | kPerIndex | kIndexNames, "User register")
      .U32(1).U32(4).I32(9).I32(1).I32(0).I32(100).Tags({});
  // After the unused index range come the choice count, the key and text pairs, and last the
  // selected key, here 2 for "two".
  file.Head("M", kListCode, "Mode").U32(0).U32(0).U32(2).I32(1).Text("one").I32(2).Text("two").I32(2).Tags({});
  auto set = Load(file);
  EXPECT_TRUE(questions.Texts().empty());
  ASSERT_TRUE(set);
  CParameter* a = set->Find("A");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->GetInt(), 42);
  // HasValue follows the flag in the type byte, so it is false although 42 was read.
  EXPECT_FALSE(a->HasValue());
  EXPECT_EQ(a->GetCaption(), "Alpha");
  // The three numbers after the value are step, minimum and maximum: 42 plus step 2 gives 44,
  // below the maximum of 50.
  a->Step(true);
  EXPECT_EQ(a->GetInt(), 44);
  CParameter* r = set->Find("R");
  // No entry is stored per index. Index 3 answers with the shared 9, and the range 1 to 4 counts 4
  // indices.
  EXPECT_EQ(r->GetIndexCount(), 0);
  EXPECT_EQ(r->GetIntAt(3), 9);
  EXPECT_EQ(r->GetIndexRange(), 4);
  EXPECT_EQ(set->Find("M")->GetList()->GetSelectedText(), "two");
}

TEST_F(CommandListFileTest, Version3ReadsOnlyWhatTheFlagsSay) {
  // A field whose flag is missing takes no bytes here, so one field too many would shift the rest
  // of the file. B has limits but no value and starts at 0.0; one step of 0.5 then shows that the
  // limits were read.
  Bytes file = FileHead(3, {});
  file.Head("A", kIntCode | kHasValue, "Alpha").I32(7).Tags({1});
  file.Head("B", kDoubleCode | kHasLimits, "Beta").F64(0.5).F64(-1.0).F64(1.0).Tags({});
  file.Head("XA", kIntCode | kHasValue | kIndexed | kPerIndex, "Position").U32(1).U32(8).I32(-3).Tags({});
  file.Head("M", kListCode, "Mode").U32(1).I32(4).Text("four").Tags({});
  auto set = Load(file);
  EXPECT_TRUE(questions.Texts().empty());
  ASSERT_TRUE(set);
  EXPECT_EQ(set->Find("A")->GetInt(), 7);
  EXPECT_TRUE(set->Find("A")->HasTag(1));
  CParameter* b = set->Find("B");
  EXPECT_EQ(b->GetDouble(), 0.0);
  b->Step(true);
  EXPECT_EQ(b->GetDouble(), 0.5);
  CParameter* xa = set->Find("XA");
  EXPECT_EQ(xa->GetIndexCount(), 0) << "bit 6 is not read in version 3";
  EXPECT_EQ(xa->GetIntAt(5), -3);
  EXPECT_EQ(set->Find("M")->GetList()->GetSelectedText(), "") << "no selection without a value";
}

TEST_F(CommandListFileTest, Version4PerIndexValuesOrAValueTheParameterKeeps) {
  Bytes file = FileHead(4, {});
  // Bit 6 now counts, so three values follow for indices 1 to 3. XV lacks the bit and carries a
  // single value, which stays with the parameter: its indices answer 0.0, unlike the shared value
  // in version 3.
  file.Head("XA", kIntCode | kHasValue | kIndexed | kPerIndex | kIndexNames, "Position")
      .U32(1).U32(3).I32(10).I32(20).I32(30).Tags({});
  file.Head("XV", kDoubleCode | kHasValue | kIndexed, "Speed").U32(1).U32(3).F64(2.5).Tags({});
  auto set = Load(file);
  EXPECT_TRUE(questions.Texts().empty());
  ASSERT_TRUE(set);
  CParameter* xa = set->Find("XA");
  EXPECT_EQ(xa->GetIntAt(2), 20);
  EXPECT_EQ(xa->GetIndexCaption(2), "XA2          Position 2.") << "bit 7 is not read in version 4";
  CParameter* xv = set->Find("XV");
  EXPECT_EQ(xv->GetIndexCount(), 0);
  EXPECT_EQ(xv->GetDoubleAt(2), 0.0);
  EXPECT_EQ(xv->GetDouble(), 2.5);
}

TEST_F(CommandListFileTest, Version5NamesIndicesAndSharesOneValue) {
  Bytes file = FileHead(5, {});
  // One name per index stands between the range and the value. The empty second name falls back to
  // the built caption, and the single 1 goes to both indices while the parameter's own value stays
  // 0.
  file.Head("IN", kIntCode | kHasValue | kIndexed | kIndexNames, "Input")
      .U32(1).U32(2).Text("Limit+").Text("").I32(1).Tags({});
  file.Head("CB", kListCode | kHasValue | kIndexed | kPerIndex, "Control bit")
      .U32(0).U32(1).U32(2).I32(0).Text("Off").I32(1).Text("On").I32(1).Tags({});
  auto set = Load(file);
  EXPECT_TRUE(questions.Texts().empty());
  ASSERT_TRUE(set);
  CParameter* in = set->Find("IN");
  EXPECT_EQ(in->GetIndexCaption(1), "Limit+");
  EXPECT_EQ(in->GetIndexCaption(2), "IN2          Input 2.");
  EXPECT_EQ(in->GetIntAt(1), 1);
  EXPECT_EQ(in->GetIntAt(2), 1);
  EXPECT_EQ(in->GetInt(), 0);
  CParameter* cb = set->Find("CB");
  EXPECT_EQ(cb->GetList()->GetSelectedText(), "On") << "version 5 lists belong to the parameter";
  EXPECT_EQ(cb->GetListAt(0), nullptr);
}

TEST_F(CommandListFileTest, Version6ListsPerIndexAndSharedValues) {
  Bytes file = FileHead(6, {{0, "Set", 0}, {5, "Main", 1}});
  // In version 6 the per-index bit gives each index its own list: a count, the pairs and a
  // selected key, first for index 0 and then for index 1.
  file.Head("CB", kListCode | kHasValue | kIndexed | kPerIndex, "Control bit").U32(0).U32(1);
  file.U32(2).I32(0).Text("Off").I32(1).Text("On").I32(1);
  file.U32(1).I32(0).Text("Off").I32(3).Tags({0, 5});  // selected key 3 is not a choice
  file.Head("XV", kDoubleCode | kHasValue | kIndexed, "Speed").U32(1).U32(3).F64(2.5).Tags({});
  file.Then(IntRecord("A", 4, 1, 0, 9, {5}));
  auto set = Load(file);
  EXPECT_TRUE(questions.Texts().empty());
  ASSERT_TRUE(set);
  CParameter* cb = set->Find("CB");
  EXPECT_EQ(cb->GetListAt(0)->GetSelectedText(), "On");
  EXPECT_EQ(cb->GetIntAt(1), 3);
  EXPECT_EQ(cb->GetListAt(1)->GetSelectedText(), "") << "the missing key is added with an empty text";
  EXPECT_EQ(cb->GetTextAt(1), "3");
  CParameter* xv = set->Find("XV");
  EXPECT_EQ(xv->GetIndexCount(), 3);
  EXPECT_EQ(xv->GetTextAt(3), "2.5");
  // Sorting by name would put A first, so CB in front proves that the order was left alone.
  EXPECT_EQ(set->GetFirst()->GetName(), "CB") << "a file set stays in file order";
  EXPECT_EQ(set->GetNext(set->Find("XV"))->GetName(), "A");
  EXPECT_EQ(set->GetAddress(), 3);
}

TEST_F(CommandListFileTest, TagTableWithoutRecordsGivesAnEmptySet) {
  auto set = Load(FileHead(6, {{0, "Set", 0}, {1, "Main", 1}}));
  ASSERT_TRUE(set);
  EXPECT_EQ(set->GetFirst(), nullptr);
  EXPECT_TRUE(questions.Texts().empty());
}

TEST_F(CommandListFileTest, WrongVersionBytes) {
  struct Case {
    const char* legend;
    Bytes file;
    std::vector<std::string> messages;
  };
  // A refused version adds the second message only when bytes follow the version byte.
  Case cases[] = {
      {"version 1 with more bytes", FileHead(1, {{0, "Set", 0}}), {kVersion, kInvalid}},
      {"version 7 with more bytes", FileHead(7, {}), {kVersion, kInvalid}},
      {"version byte alone", Bytes().U8(7), {kVersion}},
      {"empty file", Bytes(), {kVersion}},
  };
  for (auto& c : cases) {
    // Without this, texts from the case before would be compared again.
    questions.Clear();
    EXPECT_EQ(Load(c.file), nullptr) << c.legend;
    EXPECT_EQ(questions.Texts(), c.messages) << c.legend;
  }
}

TEST_F(CommandListFileTest, MissingFile) {
  EXPECT_EQ(CCommandListFile::LoadPath("KDV2xx", "/nonexistent/KDV2x.QVC", "KDV2x.QVC", 0, nullptr), nullptr);
  EXPECT_EQ(questions.Texts(), std::vector<std::string>{"Couldn't read commandlist for controller"});
}

// Each malformed record follows a good one, which the set keeps.
TEST_F(CommandListFileTest, MalformedRecordsAreReportedAndTheSetReadSoFarKept) {
  struct Case {
    const char* legend;
    Bytes record;
  };
  // Three bytes off the end let the record start well and run out part way.
  Bytes truncated = IntRecord("T", 1, 1, 0, 9, {0, 1});
  truncated.data.resize(truncated.data.size() - 3);
  Bytes truncatedName;
  // The length byte promises 20 characters and one follows.
  truncatedName.U8(20).U8('X');
  // Several cases claim counts far beyond the bytes that follow, such as 0xFFFFFFFF choices with
  // one present. Last index 0x80000000 is one more than a signed 32-bit number can hold, while
  // 0x7FFFFFFF fits and is refused for the size of its range.
  Case cases[] = {
      {"record runs past the end", truncated},
      {"name runs past the end", truncatedName},
      {"type code 3", Bytes().Head("T", kUnusedCode | kHasValue).I32(1).Tags({})},
      {"last index below first", Bytes().Head("T", kIntCode | kIndexed).U32(5).U32(4).Tags({})},
      {"range past the largest index", Bytes().Head("T", kIntCode | kIndexed).U32(0).U32(0x80000000u).Tags({})},
      {"huge range, one value for all",
       Bytes().Head("T", kIntCode | kHasValue | kIndexed).U32(0).U32(0x7FFFFFFFu).I32(1).Tags({})},
      {"huge range, per index",
       Bytes().Head("T", kIntCode | kHasValue | kIndexed | kPerIndex).U32(0).U32(1000000).I32(1).Tags({})},
      {"huge range of names", Bytes().Head("T", kIntCode | kIndexed | kIndexNames).U32(0).U32(60000).Text("a")},
      {"huge list count", Bytes().Head("T", kListCode).U32(0xFFFFFFFFu).I32(1).Text("x")},
      {"huge per-index lists", Bytes().Head("T", kListCode | kIndexed | kPerIndex).U32(0).U32(65000).U32(0)},
      {"huge tag count", Bytes().Head("T", kIntCode).U32(0xFFFFFFFFu).I32(0)},
  };
  for (auto& c : cases) {
    questions.Clear();
    Bytes file = FileHead(6, {{0, "Set", 0}});
    file.Then(IntRecord("GOOD", 5, 1, 0, 9, {0})).Then(c.record);
    auto set = Load(file);
    ASSERT_TRUE(set) << c.legend;
    EXPECT_EQ(questions.Texts(), std::vector<std::string>{kInvalid}) << c.legend;
    ASSERT_TRUE(set->Find("GOOD")) << c.legend;
    EXPECT_EQ(set->Find("GOOD")->GetInt(), 5) << c.legend;
    // The record that failed must not appear half read.
    EXPECT_EQ(set->Find("T"), nullptr) << c.legend;
  }
}

// One value that every index takes costs a few bytes however long the range.
TEST_F(CommandListFileTest, SharedValuesCannotBlowASmallFileUp) {
  Bytes file = FileHead(6, {});
  // Each record fills kMaxIndexRange entries, so the whole-number quotient is how many fit the
  // budget and the extra one goes over. With a budget of four ranges, five records are written: T0
  // to T3 stay and T4 is refused.
  const int records = CByteReader::kEntryBudget / CParameter::kMaxIndexRange + 1;
  for (int i = 0; i < records; ++i) {
    file.Head("T" + std::to_string(i), kIntCode | kHasValue | kIndexed)
        .U32(0).U32(CParameter::kMaxIndexRange - 1).I32(i).Tags({});
  }
  auto set = Load(file);
  ASSERT_TRUE(set);
  EXPECT_EQ(questions.Texts(), std::vector<std::string>{kInvalid});
  EXPECT_EQ(set->Find("T0")->GetIndexCount(), static_cast<int>(CParameter::kMaxIndexRange));
  EXPECT_TRUE(set->Find("T" + std::to_string(records - 2)));
  EXPECT_EQ(set->Find("T" + std::to_string(records - 1)), nullptr);
}

TEST_F(CommandListFileTest, HugeTagTableCountIsReported) {
  Bytes file;
  // The count claims 0xFFFFFFFF tags and one follows. Unlike a wrong version, this yields an empty
  // set instead of null.
  file.U8(6).U32(0xFFFFFFFFu).I32(0).Text("Set").I32(0);
  auto set = Load(file);
  ASSERT_TRUE(set);
  EXPECT_EQ(questions.Texts(), std::vector<std::string>{kInvalid});
  EXPECT_EQ(set->GetFirst(), nullptr);
}

}  // namespace
