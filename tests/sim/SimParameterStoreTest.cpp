/*
 * Checks the store against the command lists it ships with, and the parser that feeds it. The
 * fixture turns text into a command with the store's own names and returns the reply lines, so
 * most tests cover parsing and answering together. Expected values come from the lists, so a
 * changed default, range or limit there shows up here. The last test runs the parser alone, with
 * name lookups of its own.
 */
#include "tests/sim/SimParameterStore.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace sim {
namespace {

// Knows no name, so the parser has to split by the text alone.
bool NoName(const std::string&) { return false; }

class SimTestParameterStore : public ::testing::Test {
protected:
  // The parser asks the store which names exist: that keeps TUNE2 a whole name, while XA5 becomes
  // XA with index 5.
  std::vector<std::string> Ask(const std::string& text) {
    return store.Answer(ParseCommand(text, [this](const std::string& n) { return store.Knows(n); }));
  }

  // GoogleTest builds a new fixture for each test, so every test starts from the list's defaults.
  SimParameterStore store{SimParameterStore::ShippedList("KDV2x")};
};

struct StoreCase {
  const char* legend;
  const char* command;
  std::vector<std::string> reply;
};

// The cases share one store and run in order: "read back" rows depend on the write just above
// them, so moving or removing a row can break later ones.
TEST_F(SimTestParameterStore, ReadsAndWritesWithinTheList) {
  const StoreCase cases[] = {
      {"default", "PR", {"PR=4000"}},
      {"write", "PR=1000", {"OK"}},
      {"read back", "PR", {"PR=1000"}},
      {"double", "GEAR", {"GEAR=1.0"}},
      {"double write", "GEAR=-2.5", {"OK"}},
      {"double read back", "GEAR", {"GEAR=-2.5"}},
      {"element", "XA5", {"XA5=10000"}},
      {"element write", "XA5=20000", {"OK"}},
      {"element read back", "XA5", {"XA5=20000"}},
      {"own default per index", "IP3", {"IP3=1000"}},
      {"list parameter", "MO", {"MO=2"}},
      {"integer kept as a number", "MO=+3", {"OK"}},
      {"as the controller says it", "MO", {"MO=3"}},
      {"name ending in digits", "TUNE2", {"OK"}},
      {"plain command", "SZ", {"OK"}},
      {"element of a plain command", "CHECKSUM2", {"CHECKSUM2=0"}},
      {"unknown name", "NOPE", {"E10:Unknown command"}},
      {"unknown with value", "NOPE=1", {"E10:Unknown command"}},
      {"index past the range", "XA64", {"E11:Index out of range"}},
      {"index below the range", "IP0", {"E11:Index out of range"}},
      {"index on a plain parameter", "PR1=8", {"E11:Index out of range"}},
      {"register written without index", "XA=5", {"E11:Index out of range"}},
      {"below the limits", "PR=3", {"E12:Value out of range"}},
      {"above the limits", "MO=6", {"E12:Value out of range"}},
      {"not a number", "PR=abc", {"E12:Value out of range"}},
      {"number with junk", "PR=12x", {"E12:Value out of range"}},
      {"empty value", "PR=", {"E12:Value out of range"}},
      {"fraction for an integer", "PR=1.5", {"E12:Value out of range"}},
      {"double below its limits", "GEAR=-100.5", {"E12:Value out of range"}},
      {"plain command within its limits", "TTQ=500", {"OK"}},
      {"plain command outside its limits", "TTQ=2000", {"E12:Value out of range"}},
  };
  for (const StoreCase& c : cases) {
    SCOPED_TRACE(c.legend);
    EXPECT_EQ(Ask(c.command), c.reply);
  }
  // PR was last written as 1000; the refused 3, abc, 12x, empty and 1.5 that followed must leave
  // it there.
  EXPECT_EQ(store.Value("PR"), "1000");  // no failed write touched it
  EXPECT_EQ(store.Value("GEAR"), "-2.5");
}

TEST_F(SimTestParameterStore, BareRegisterAnswersEveryElement) {
  // An error would be one line too; the XA7 check below is what proves the write.
  ASSERT_TRUE(Ask("XA7=300").size() == 1);
  const std::vector<std::string> lines = Ask("XA");
  // XA runs from 0 to 63, so a line's position equals its index.
  ASSERT_EQ(lines.size(), 64u);
  EXPECT_EQ(lines.front(), "XA0=10000");
  EXPECT_EQ(lines[7], "XA7=300");
  EXPECT_EQ(lines.back(), "XA63=10000");
  // IP starts at 1, which shows that elements are numbered from the range's first index and not
  // from zero.
  EXPECT_EQ(Ask("IP").front(), "IP1=50");
  EXPECT_EQ(Ask("IP").back(), "IP9=500");
}

TEST_F(SimTestParameterStore, DefaultsComeBack) {
  Ask("PR=1000");
  // One plain parameter and one register element, as both kinds must come back.
  Ask("XA0=1");
  store.RestoreDefaults();
  EXPECT_EQ(store.Value("PR"), "4000");
  EXPECT_EQ(store.Value("XA", 0), "10000");
}

TEST_F(SimTestParameterStore, SetSkipsTheLimits) {
  // Answer refuses even PR=3 as below the limits, so a stored 1 can only come from Set.
  store.Set("PR", std::nullopt, "1");
  store.Set("XA", 3, "-7");
  store.Set("XA", 99, "5");  // out of range: nothing
  // CHECKSUM is a plain command, yet its elements can be set and read.
  store.Set("CHECKSUM", 1, "4711");
  EXPECT_EQ(Ask("CHECKSUM1"), std::vector<std::string>{"CHECKSUM1=4711"});
  EXPECT_EQ(Ask("PR"), std::vector<std::string>{"PR=1"});
  EXPECT_EQ(Ask("XA3"), std::vector<std::string>{"XA3=-7"});
  EXPECT_EQ(store.Value("XA", 99), "");
}

TEST(SimTestParameterStoreFile, TheTwoShippedListsReadAndAMissingOneThrows) {
  SimParameterStore tq(SimParameterStore::ShippedList("TQx3x"));
  // A '#' marks a comment only at the start of a line's first word, so a command may itself be
  // named "##".
  EXPECT_TRUE(tq.Knows("##"));
  EXPECT_TRUE(tq.InRange("RX", 32));
  // The range of RX begins above 30, so this is an index below the first, not past the last.
  EXPECT_FALSE(tq.InRange("RX", 30));
  EXPECT_EQ(tq.Value("R", 255), "0");
  EXPECT_THROW(SimParameterStore("/nonexistent/list.txt"), std::runtime_error);
}

struct ParseCase {
  const char* text;
  std::string name;
  std::optional<int> index;
  std::optional<std::string> value;
};

// Digits at the end become the index unless nothing would be left for the name, as in "42", or
// there are too many. The first '=' ends the name, and "ADDR=" has an empty value, not a missing
// one, so the store takes it for a write.
TEST(SimTestParseCommand, SplitsNameIndexAndValue) {
  const ParseCase cases[] = {
      {"PR", "PR", std::nullopt, std::nullopt},
      {"XA12=5", "XA", 12, "5"},
      {"MS1", "MS", 1, std::nullopt},
      {"CB22=10", "CB", 22, "10"},
      {"ADDR=", "ADDR", std::nullopt, ""},
      {"42", "42", std::nullopt, std::nullopt},
      {"", "", std::nullopt, std::nullopt},
      {"X1234567", "X1234567", std::nullopt, std::nullopt},  // too long for an index
      {"A=B=C", "A", std::nullopt, "B=C"},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.text);
    const SimCommand command = ParseCommand(c.text, NoName);
    EXPECT_EQ(command.name, c.name);
    EXPECT_EQ(command.index, c.index);
    EXPECT_EQ(command.value, c.value);
  }
  // Split by the text alone this would be TUNE with index 2; a known name keeps its digits.
  EXPECT_EQ(ParseCommand("TUNE2", [](const std::string& n) { return n == "TUNE2"; }).name, "TUNE2");
}

}  // namespace
}  // namespace sim
