/*
 * Checks the set text, the line-based form in which a parameter set is saved and loaded again. The
 * tests build a standard set for a controller family, write it to a string or read lines into it,
 * and compare the text, the values and the messages raised. The family decides the head, whether a
 * name is written and how some lines are treated. Several expectations rest on the starting values
 * in FamilySet, so a change there reaches many tests.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "parameters/CParameter.h"
#include "parameters/CParameters.h"
#include "parameters/CSortedList.h"
#include "tests/parameters/CommandListBytes.h"
#include "tests/support/BadSetLines.h"
#include "tests/support/ScriptedQuestions.h"

using namespace commandlist_bytes;

namespace {

// Each of these three is followed directly by the refused line in the message.
const char* kUnknown = "Unknown Command in Parameter:\r\n";
const char* kUnknownRegister = "Unknown Register Command in Parameter:\r\n";
const char* kInvalidValue = "Invalid Value in Parameter:\r\n";

// Builds a register record without stored values, so its entries come from later setter calls. The
// argument more adds flags to the type byte, such as kShortSet.
Bytes Register(const std::string& name, std::uint8_t type, std::uint32_t first, std::uint32_t last,
               std::initializer_list<int> tags, std::uint8_t more = 0) {
  Bytes b;
  b.Head(name, type | kIndexed | more, name + " register").U32(first).U32(last);
  return b.Tags(tags);
}

// A family's set: tag 0 marks what the text holds; SKIP has no tag 0.
std::unique_ptr<CParameters> FamilySet(const std::string& family) {
  Bytes file = FileHead(6, {{0, "Set", 0}});
  file.Then(IntRecord("A", 7, 1, 0, 100, {0}, kShortSet));
  file.Then(DoubleRecord("KP", 1.25, 0.1, 0.0, 10.0, {0}));
  file.Then(IntRecord("INAL", 5, 1, 0, 255, {0}));
  file.Then(ListRecord("MODE", {{1, "Position"}, {2, "Velocity"}}, 2, {0}, kShortSet));
  file.Then(IntRecord("SKIP", 3, 1, 0, 9, {1}));
  file.Then(Register("R", kIntCode, 0, 99, {0}));
  file.Then(Register("XA", kIntCode, 1, 32, {0}));
  file.Then(Register("PPAR", kDoubleCode, 0, 29, {0}, kShortSet));
  file.Then(Register("CB", kIntCode, 0, 31, {0}));
  file.Then(IntRecord("IP", 0, 1, 0, 1, {0}));
  // The set returned is a copy that outlives the one read from the bytes, so it must own its
  // parameters.
  auto read = ReadSet(file, family);
  auto set = std::make_unique<CParameters>(*read);
  // Index 5 is set before index 2 on purpose for the expected text: entries are written in the
  // order they were stored, R5 before R2.
  set->Find("R")->SetIntAt(5, 50);
  set->Find("R")->SetIntAt(2, -2);
  set->Find("PPAR")->SetDoubleAt(3, 0.5);
  for (int i : {8, 11, 12, 14}) set->Find("CB")->SetIntAt(i, i);
  return set;
}

std::string Write(const CParameters& set, bool shortForm) {
  std::ostringstream out;
  set.WriteSetText(out, shortForm);
  return out.str();
}

void Read(CParameters& set, const std::string& text) {
  std::istringstream in(text);
  set.ReadSetText(in);
}

TEST(SetText, FullFormOfEachFamily) {
  // Names come out alphabetically although the records were added in another order. XA has no
  // entries and gives no line, and SKIP is left out. INAL is written as eight binary digits, so 5
  // becomes #00000101, and doubles keep four decimals.
  const std::string body =
      "A=7\r\nCB8=8\r\nCB11=11\r\nCB12=12\r\nCB14=14\r\nINAL=#00000101\r\nIP=0\r\nKP=1.2500\r\nMODE=2\r\n"
      "PPAR3=0.5000\r\nR5=50\r\nR2=-2\r\n";
  struct Case {
    const char* family;
    std::string head;
  };
  // The family is matched without regard to case. The name set below reaches the text in the
  // KDV2xx family but not in the other two.
  const Case cases[] = {
      {"KDV2xx", "[KDV20]\r\nNAME=Axis 1\r\n"},
      {"kdv2XX", "[KDV20]\r\nNAME=Axis 1\r\n"},
      {"TQN3x", "[TQN3x]\r\n"},
      {"TQW35x", "[TQW35x]\r\n"},
  };
  for (const auto& c : cases) {
    auto set = FamilySet(c.family);
    set->SetName("Axis 1");
    EXPECT_EQ(Write(*set, false), c.head + body) << c.family;
  }
}

TEST(SetText, RoundTripOfEachFamily) {
  for (const char* family : {"KDV2xx", "TQN3x", "TQW35x"}) {
    testing_support::ScriptedQuestions questions;
    auto source = FamilySet(family);
    source->SetName("Axis 1");
    // 0x1A5 needs nine bits while the text carries eight, so it is written as #10100101 and comes
    // back as 0xA5.
    source->Find("INAL")->SetInt(0x1A5);
    std::string text = Write(*source, false);
    auto target = FamilySet(family);
    // The target is moved away from the source's values first, so equal texts at the end prove
    // that the lines were really read.
    for (const char* name : {"A", "IP"}) target->Find(name)->SetInt(99);
    target->Find("KP")->SetDouble(9.0);
    target->Find("MODE")->SetInt(1);
    target->Find("R")->SetIntAt(5, 0);
    Read(*target, text);
    EXPECT_TRUE(questions.Texts().empty()) << family;
    EXPECT_EQ(Write(*target, false), Write(*source, false)) << family;
    EXPECT_EQ(target->Find("INAL")->GetInt(), 0xA5) << "only the low byte travels";
    EXPECT_EQ(target->GetName(), std::string(family) == "KDV2xx" ? "Axis 1" : "") << family;
  }
}

TEST(SetText, ShortFormWritesFlaggedParametersAndTheControlBits) {
  auto set = FamilySet("KDV2xx");
  // CB has no short flag in FamilySet, yet its lines appear for KDV2xx and are missing for TQN3x
  // below. NAME is written even when it is empty.
  EXPECT_EQ(Write(*set, true),
            "[KDV20]\r\nNAME=\r\nA=7\r\nCB8=8\r\nCB11=11\r\nCB12=12\r\nCB14=14\r\nMODE=2\r\nPPAR3=0.5000\r\n");
  auto tq = FamilySet("TQN3x");
  EXPECT_EQ(Write(*tq, true), "[TQN3x]\r\nA=7\r\nMODE=2\r\nPPAR3=0.5000\r\n");
}

TEST(SetText, UnknownFamilyWritesNothing) {
  testing_support::ScriptedQuestions questions;
  auto set = FamilySet("LDV1xx");
  // Not even a head is written, so the output stays empty while one message names the family.
  EXPECT_EQ(Write(*set, false), "");
  EXPECT_EQ(questions.Texts(), std::vector<std::string>{"This version of Velantro can not save LDV1xx parameters..."});
}

TEST(SetText, LinesThatCannotBePlaced) {
  testing_support::ScriptedQuestions questions;
  auto set = FamilySet("KDV2xx");
  // Lines without a name or an equals sign pass silently, as does ADDR here. A digit in an unknown
  // name selects the register message. Parameter names must match in case, so "a" is unknown,
  // whereas "name" still sets the set's name.
  Read(*set,
       "[KDV20]\r\nBOGUS=1\r\nQQ5=3\r\n=7\r\nno equals sign\r\nADDR=3\r\nname=Drive\r\nXA0=5\r\nXA=6\r\nXA2=8\r\n"
       "R=5\r\nA=12abc\r\nMODE=9\r\nKP=x\r\na=1\r\n");
  EXPECT_EQ(questions.Texts(), (std::vector<std::string>{std::string(kUnknown) + "BOGUS=1",
                                                          std::string(kUnknownRegister) + "QQ5=3",
                                                          std::string(kUnknown) + "a=1"}));
  EXPECT_EQ(set->GetName(), "Drive");
  // Both XA0=5 and XA=6 mean index 0, which lies below the first index 1, so XA2 leaves the sole
  // entry.
  EXPECT_EQ(set->Find("XA")->GetIndexCount(), 1) << "index 0 of XA is ignored";
  EXPECT_EQ(set->Find("XA")->GetIntAt(2), 8);
  EXPECT_EQ(set->Find("R")->GetIntAt(0), 5) << "R= is index 0 of R";
  EXPECT_EQ(set->Find("A")->GetInt(), 12);
  EXPECT_EQ(set->Find("MODE")->GetInt(), 9);
  EXPECT_EQ(set->Find("MODE")->GetList()->GetSelectedText(), "") << "a missing key is added";
  EXPECT_EQ(set->Find("KP")->GetDouble(), 0.0);
}

// A line that cannot be placed is said in a form a box can show, and the
// lines around it are read.
class BadSetLineRead : public ::testing::TestWithParam<testing_support::BadSetLine> {};

TEST_P(BadSetLineRead, IsSaidReadablyAndTheRestIsRead) {
  for (const char* family : {"KDV2xx", "TQN3x"}) {
    SCOPED_TRACE(family);
    testing_support::ScriptedQuestions questions;
    auto set = FamilySet(family);
    // Good lines surround the bad one, so both values arrive only if reading carries on after it.
    // The unfamiliar head "[X]" raises no message of its own.
    Read(*set, testing_support::SetTextAround("[X]", "A=9", GetParam(), "KP=2.5"));
    EXPECT_EQ(questions.Texts(), std::vector<std::string>{kUnknown + GetParam().shown});
    EXPECT_EQ(set->Find("A")->GetInt(), 9);
    EXPECT_EQ(set->Find("KP")->GetDouble(), 2.5);
  }
}

// The legends become parts of test names, so each must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(SetText, BadSetLineRead, ::testing::ValuesIn(testing_support::BadSetLines()),
                         [](const auto& info) { return std::string(info.param.legend); });

// A value no controller takes (not finite, or past its type) would go on the
// wire as "inf", "nan" or a number held to 32 bits: it is reported and the
// parameter keeps what it had.
TEST(SetText, ValuesTheirTypeCannotHoldAreReportedAndKept) {
  struct Case {
    const char* line;
    const char* name;
    int index;  // -1: the whole parameter
    bool taken;
    std::string text;  // the value's text after the line
  };
  // 2147483648 is one past the largest int and is refused, not held at the limit. "A=1e309" is
  // refused too, although its leading digit alone would read as 1. 1e-400 is too small for a
  // double and becomes 0.0, which is finite and is taken.
  const Case cases[] = {
      {"KP=1e309", "KP", -1, false, "1.25"},
      {"KP=-1e309", "KP", -1, false, "1.25"},
      {"KP=nan", "KP", -1, false, "1.25"},
      {"KP=-NaN", "KP", -1, false, "1.25"},
      {"KP=inf", "KP", -1, false, "1.25"},
      {"KP=-inf", "KP", -1, false, "1.25"},
      {"KP=Infinity", "KP", -1, false, "1.25"},
      {"KP=1e39", "KP", -1, true, "999999999999999939709166371603178586112.0"},
      {"KP=1e-400", "KP", -1, true, "0.0"},
      {"KP=-2.5", "KP", -1, true, "-2.5"},
      {"A=2147483648", "A", -1, false, "7"},
      {"A=-2147483649", "A", -1, false, "7"},
      {"A=99999999999999999999", "A", -1, false, "7"},
      {"A=nan", "A", -1, false, "7"},
      {"A=1e309", "A", -1, false, "7"},
      {"A=2147483647", "A", -1, true, "2147483647"},
      {"A=-2147483648", "A", -1, true, "-2147483648"},
      {"A=12abc", "A", -1, true, "12"},
      {"MODE=2147483648", "MODE", -1, false, "2"},
      {"MODE=inf", "MODE", -1, false, "2"},
      {"MODE=1", "MODE", -1, true, "1"},
      {"PPAR3=inf", "PPAR", 3, false, "0.5"},
      {"PPAR3=1e309", "PPAR", 3, false, "0.5"},
      {"PPAR3=1.75", "PPAR", 3, true, "1.75"},
      {"R5=2147483648", "R", 5, false, "50"},
      {"R5=-nan", "R", 5, false, "50"},
      {"R5=-3", "R", 5, true, "-3"},
  };
  for (const auto& c : cases) {
    testing_support::ScriptedQuestions questions;
    // A new set for each line, so the expected old values are those from FamilySet: 1.25, 7, 2,
    // 0.5 and 50.
    auto set = FamilySet("KDV2xx");
    Read(*set, std::string("[KDV20]\r\n") + c.line + "\r\n");
    const CParameter* parameter = set->Find(c.name);
    EXPECT_EQ(c.index < 0 ? parameter->GetText() : parameter->GetTextAt(c.index), c.text) << c.line;
    const auto expected = c.taken ? std::vector<std::string>{} : std::vector<std::string>{kInvalidValue + std::string(c.line)};
    EXPECT_EQ(questions.Texts(), expected) << c.line;
    // Writing the whole set afterwards shows that nothing unwritable was stored in another
    // parameter either.
    const std::string written = Write(*set, false);
    EXPECT_EQ(written.find("inf"), std::string::npos) << c.line;
    EXPECT_EQ(written.find("nan"), std::string::npos) << c.line;
  }
}

TEST(SetText, ManinitStandsForIpOnlyInTheKdvFamily) {
  testing_support::ScriptedQuestions questions;
  auto kdv = FamilySet("KDV2xx");
  // The text has no head, so the set's own family decides whether the line is understood.
  Read(*kdv, "MANINIT=1\r\n");
  EXPECT_EQ(kdv->Find("IP")->GetInt(), 1);
  auto tq = FamilySet("TQN3x");
  Read(*tq, "MANINIT=1\r\n");
  EXPECT_EQ(tq->Find("IP")->GetInt(), 0);
  EXPECT_EQ(questions.Texts(), std::vector<std::string>{std::string(kUnknown) + "MANINIT=1"});
}

TEST(SetText, AddrAndNameLinesMeetParametersOfThoseNames) {
  Bytes file = FileHead(6, {{0, "Set", 0}});
  file.Then(IntRecord("ADDR", 0, 1, 0, 255, {0})).Then(IntRecord("NAME", 0, 1, 0, 9, {0}));
  // The copy is made before the temporary set is destroyed at the end of this statement.
  CParameters set(*ReadSet(file));
  // With parameters of these names present, the lines go to them and the set's name stays empty.
  Read(set, "ADDR=3\r\nNAME=4\r\n");
  EXPECT_EQ(set.Find("ADDR")->GetInt(), 3);
  EXPECT_EQ(set.Find("NAME")->GetInt(), 4);
  EXPECT_EQ(set.GetName(), "");
}

TEST(SetText, LineEndsCrLfAndCrLf) {
  // The first text ends without a line end and its last line still counts, unlike a controller
  // answer given to SetFromText. The last text mixes the forms and adds an empty line, which
  // passes silently.
  const char* texts[] = {
      "[KDV20]\rA=1\rR3=4\rKP=2.5",
      "[KDV20]\nA=1\nR3=4\nKP=2.5\n",
      "[KDV20]\r\nA=1\r\nR3=4\r\nKP=2.5\r\n",
      "[KDV20]\r\nA=1\nR3=4\rKP=2.5\r\n\r\n",
  };
  for (const char* text : texts) {
    testing_support::ScriptedQuestions questions;
    auto set = FamilySet("KDV2xx");
    Read(*set, text);
    EXPECT_EQ(set->Find("A")->GetInt(), 1) << text;
    EXPECT_EQ(set->Find("R")->GetIntAt(3), 4) << text;
    EXPECT_EQ(set->Find("KP")->GetDouble(), 2.5) << text;
    EXPECT_TRUE(questions.Texts().empty()) << text;
  }
}

TEST(SetText, ANameWithADigitIsTakenApart) {
  testing_support::ScriptedQuestions questions;
  Bytes file = FileHead(6, {{0, "Set", 0}});
  file.Then(IntRecord("K2", 6, 1, 0, 9, {0}));
  CParameters set(*ReadSet(file));
  std::string text = Write(set, false);
  EXPECT_NE(text.find("K2=6\r\n"), std::string::npos);
  // Writing uses the full name, but reading splits "K2" into the name K and index 2. No K exists
  // in the set, so the line is reported as an unknown register.
  Read(set, text);
  EXPECT_EQ(questions.Texts(), std::vector<std::string>{std::string(kUnknownRegister) + "K2=6"});
}

}  // namespace
