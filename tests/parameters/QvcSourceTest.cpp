/*
 * Checks the text source format for command list files: faulty sources must be refused with an
 * exact message, and a good one must survive being parsed, written as bytes and read by the
 * program's own parameter classes. The second test thus ties the writer to the reader, so a change
 * to the binary layout on one side alone shows up here.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "parameters/CByteReader.h"
#include "parameters/CParameters.h"
#include "parameters/CParameter.h"
#include "tools/qvcgen/QvcSource.h"
#include "tools/qvcgen/QvcWriter.h"

namespace {

struct BadSource {
  const char* legend;
  const char* text;
  const char* message;
};

TEST(QvcSource, MalformedSourcesAreRefusedWithTheirPlace) {
  // Faults visible in a single line are reported with its number. Those that need the finished
  // command, such as two values for the three indices 1 to 3, name the command instead.
  const BadSource cases[] = {
      {"field before any command", "caption x\n", "line 1: \"caption\" outside a command"},
      {"unknown field", "command A\n  colour red\n", "line 2: unknown field \"colour\""},
      {"twice the same command", "command A\ncommand A\n", "line 2: command A given twice"},
      {"last index below first", "command A\n  index 5 4\n", "line 2: last index below first"},
      {"not a number", "command A\n  timeout soon\n", "line 2: not a number: soon"},
      {"values not one per index", "command A\n  index 1 3\n  values 1 2\n", "command A: values must give one per index"},
      {"name outside the range", "command A\n  index 1 3\n  name@4 x\n", "command A: name outside the index range"},
      {"choices per index on a number", "command A\n  index 1 3\n  choice@1 0 x\n",
       "command A: per-index choices need an indexed list"},
      {"limits on a list", "command A\n  type list\n  limits 1 0 1\n", "command A: a list has no limits or values"},
  };
  for (const auto& c : cases) {
    std::istringstream in(c.text);
    try {
      ParseQvcSource(in);
      // Reached only if parsing returned without throwing, which counts as a failure.
      ADD_FAILURE() << c.legend << ": accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.message) << c.legend;
    }
  }
}

TEST(QvcSource, WrittenFileReadsBackAsWritten) {
  // XA covers values and names per index, KP the reply settings without limits, and CB lists per
  // index.
  std::istringstream in(
      "tag 0 0 Set\ntag 7 3 Page three\n"
      "command XA\n  caption Position\n  index 1 3\n  values 10 -20 30\n  limits 1 -100 100\n  name@2 Two\n  tags 0 7\n"
      "command KP\n  type double\n  value 1.25\n  reply OK\n  timeout 900\n  delay 5\n  lines 2\n  short\n"
      "command CB\n  type list\n  index 0 1\n  choice@0 0 Off\n  choice@0 1 On\n  select@0 1\n");
  CByteReader file(WriteQvcFile(ParseQvcSource(in)));
  // The version byte has to be consumed first, because the set's constructor receives the version
  // as an argument and reads on from there.
  ASSERT_EQ(file.ReadU8(), 6);
  CParameters set("KDV2xx", 0, nullptr, file, 6);
  // Nothing may be left over, and no read may have run past the end.
  EXPECT_TRUE(file.AtEnd());
  EXPECT_FALSE(file.Failed());
  CParameter* xa = set.Find("XA");
  ASSERT_TRUE(xa);
  EXPECT_EQ(xa->GetIntAt(2), -20);
  EXPECT_EQ(xa->GetIndexCaption(2), "Two");
  EXPECT_EQ(xa->GetIndexCaption(3), "XA3          Position 3.");
  EXPECT_TRUE(xa->HasTag(7));
  EXPECT_EQ(CParameters(set).GetPageCount(3), 3);
  CParameter* kp = set.Find("KP");
  EXPECT_EQ(kp->GetText(), "1.25");
  EXPECT_EQ(kp->GetReplyText(), "OK");
  EXPECT_EQ(kp->GetTimeout(), 900);
  EXPECT_EQ(kp->GetDelay(), 5);
  EXPECT_EQ(kp->GetReplyLines(), 2);
  EXPECT_TRUE(kp->IsInShortSet());
  EXPECT_FALSE(kp->HasLimits());
  EXPECT_EQ(set.Find("CB")->GetTextAt(0), "1");
  // The source gives choices for index 0 and none for index 1, which therefore answers "0".
  EXPECT_EQ(set.Find("CB")->GetTextAt(1), "0");
}

}  // namespace
