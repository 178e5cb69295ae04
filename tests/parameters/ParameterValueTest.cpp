/*
 * Checks how single parameter values are read from text, stored, stepped, copied and written back
 * as text. The first tests call the text functions directly; the later ones build a parameter from
 * a record in memory and drive it through its setters and getters. Many are tables in which one
 * parameter passes through several cases, so a case must not depend on the value left by the one
 * before. Limits govern stepping alone here: the setters accept values outside them.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <optional>

#include "parameters/CParameter.h"
#include "parameters/CSortedList.h"
#include "parameters/ParameterText.h"
#include "tests/parameters/CommandListBytes.h"
#include "tests/support/ScriptedQuestions.h"

using namespace commandlist_bytes;

namespace {

struct DoubleCase {
  const char* legend;
  double value;
  const char* text;
};

TEST(ParameterText, DoublesTakeFourDecimalsCutToOne) {
  const DoubleCase cases[] = {
      {"whole number keeps one decimal", 3.0, "3.0"},
      {"two gives 2.0", 2.0, "2.0"},
      {"half", 0.5, "0.5"},
      {"one and a half", 1.5, "1.5"},
      {"negative", -1.25, "-1.25"},
      {"rounded to four decimals", 1.23456, "1.2346"},
      {"all four decimals used", 100.0001, "100.0001"},
      {"below the fourth decimal", 0.00004, "0.0"},
      {"negative below the fourth decimal keeps its sign", -0.00001, "-0.0"},
      {"zero", 0.0, "0.0"},
      {"large", 123456789.5, "123456789.5"},
      {"very large", 1e20, "100000000000000000000.0"},
  };
  for (const auto& c : cases) EXPECT_EQ(parametertext::FormatDouble(c.value), c.text) << c.legend;
  // The fixed form keeps the zeros that FormatDouble cuts.
  EXPECT_EQ(parametertext::FormatFixed4(1.5), "1.5000");
}

struct ReadCase {
  const char* text;
  int asInt;
  double asDouble;
};

// Reading skips leading blanks, takes one sign and stops at the first character that does not fit;
// no digits gives 0. AtoI stops at the "e" of "1e999" and gives 1, while AtoF reads the exponent
// and overflows to HUGE_VAL. Integers too large are held at INT_MAX or INT_MIN.
TEST(ParameterText, TextsReadTheAtoiAndAtofWay) {
  const ReadCase cases[] = {
      {"12abc", 12, 12.0},       {"", 0, 0.0},          {"   -42", -42, -42.0}, {"+7", 7, 7.0},
      {"abc", 0, 0.0},           {"1.75", 1, 1.75},     {"-0.5e2x", 0, -50.0}, {" \t3e1", 3, 30.0},
      {"99999999999", INT_MAX, 99999999999.0},         {"-99999999999", INT_MIN, -99999999999.0},
      {"1e999", 1, HUGE_VAL},    {"1e-999", 1, 0.0},    {"-", 0, 0.0},         {".5", 0, 0.5},
      {"--5", 0, 0.0},           {"+-5", 0, 0.0},       {"- 5", 0, 0.0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parametertext::AtoI(c.text), c.asInt) << '"' << c.text << '"';
    EXPECT_EQ(parametertext::AtoF(c.text), c.asDouble) << '"' << c.text << '"';
  }
}

// Both bounds belong to the range: with 0 to 255, 255 is taken and 256 is not.
struct WholeCase {
  const char* text;
  int low, high;
  std::optional<int> number;
};

// A number from outside is taken only whole and within its range.
TEST(ParameterText, WholeNumbersOutsideTheirRangeOrWithoutDigitsAreNone) {
  // Unlike AtoI, a number out of range gives no result instead of the nearest bound, and so does
  // text without digits. 4294967298 is 2 to the power 32 plus 2, which would pass as 2 if it were
  // cut to 32 bits before the check. Text after the digits is still ignored, as in "12abc".
  const WholeCase cases[] = {
      {"12abc", 0, 255, 12},
      {" -7", -10, 10, -7},
      {"+255", 0, 255, 255},
      {"256", 0, 255, std::nullopt},
      {"-1", 0, 255, std::nullopt},
      {"4294967298", 0, 255, std::nullopt},
      {"2147483647", INT_MIN, INT_MAX, INT_MAX},
      {"-2147483648", INT_MIN, INT_MAX, INT_MIN},
      {"2147483648", INT_MIN, INT_MAX, std::nullopt},
      {"-2147483649", INT_MIN, INT_MAX, std::nullopt},
      {"-99999999999999999999999", INT_MIN, INT_MAX, std::nullopt},
      {"", INT_MIN, INT_MAX, std::nullopt},
      {"-", INT_MIN, INT_MAX, std::nullopt},
      {"+-5", INT_MIN, INT_MAX, std::nullopt},
      {"on", INT_MIN, INT_MAX, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parametertext::WholeNumber(c.text, c.low, c.high), c.number) << '"' << c.text << '"';
}

struct IntTextCase {
  const char* text;
  int value;
};

TEST(CParameter, IntegerTextsIncludingBinaryForms) {
  // After "#" each character is one binary place, and anything but "1" counts as 0: "#1x1" is 4 +
  // 0 + 1 = 5. The result keeps the low 32 bits, so 32 ones give -1 and the leading 1 of the
  // longest case falls away.
  const IntTextCase cases[] = {
      {"#0101", 5},
      {"#1", 1},
      {"#11111111", 255},
      {"#2", 0},
      {"#", 0},
      {"#1x1", 5},
      {"12abc", 12},
      {"", 0},
      {"-17", -17},
      {"#11111111111111111111111111111111", -1},
      {"#1000000000000000000000000000000000000001", 1},
  };
  // The limits 0 to 10 do not hold the texts back: 255 and -17 are both stored.
  auto parameter = ReadParameter(IntRecord("A", 99, 1, 0, 10, {}));
  for (const auto& c : cases) {
    parameter->SetFromText(c.text);
    EXPECT_EQ(parameter->GetInt(), c.value) << '"' << c.text << '"';
    EXPECT_EQ(parameter->GetText(), std::to_string(c.value));
  }
}

TEST(CParameter, DoubleAndListTexts) {
  auto kp = ReadParameter(DoubleRecord("KP", 0.0, 0.5, 0.0, 10.0, {}));
  kp->SetFromText("2.50000");
  EXPECT_EQ(kp->GetText(), "2.5");
  // Text without a number sets 0.0; it does not leave 2.5 standing.
  kp->SetFromText("x");
  EXPECT_EQ(kp->GetDouble(), 0.0);

  auto mode = ReadParameter(ListRecord("MODE", {{1, "Position"}, {4, "Velocity"}}, 4, {}));
  EXPECT_EQ(mode->GetText(), "4");
  // A text equal to a choice selects that choice's key, here 1.
  mode->SetFromText("Position");
  EXPECT_EQ(mode->GetInt(), 1);
  mode->SetFromText("position");  // texts are matched exactly
  EXPECT_EQ(mode->GetList()->GetSelectedText(), "");
  // The unmatched word ends as key 0 with an empty text.
  EXPECT_EQ(mode->GetText(), "0");
  mode->SetInt(7);  // a missing key is added and selected
  EXPECT_EQ(mode->GetList()->GetSelectedKey(), 7);
  EXPECT_EQ(mode->GetList()->GetSelectedText(), "");
}

// Controller answers, page fields and set texts all arrive through these
// setters: a value that is not finite never becomes the parameter's value.
TEST(CParameter, ValuesThatAreNotFiniteAreNotTaken) {
  const double kNotFinite[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity()};
  auto kp = ReadParameter(DoubleRecord("KP", 1.5, 0.5, 0.0, 10.0, {}));
  Bytes record;
  record.Head("PPAR", kDoubleCode | kIndexed, "Parameters").U32(0).U32(29).Tags({});
  auto ppar = ReadParameter(record);
  // Stores a first value at index 3, so the loop can show that a refused value leaves it alone.
  ppar->SetDoubleAt(3, 2.5);
  for (double value : kNotFinite) {
    kp->SetDouble(value);
    ppar->SetDoubleAt(3, value);
    EXPECT_EQ(kp->GetText(), "1.5") << value;
    EXPECT_EQ(ppar->GetTextAt(3), "2.5") << value;
  }
  // "1e309" is too large for a double and reads as infinity, so it is refused like the written
  // words.
  for (const char* text : {"1e309", "nan", "-inf"}) {
    EXPECT_FALSE(kp->SetFromText(text)) << text;
    EXPECT_FALSE(ppar->SetFromTextAt(3, text)) << text;
  }
  EXPECT_EQ(kp->GetText(), "1.5");
  // 1e39 is past the range of a 32-bit float but finite as a double, so it is taken.
  EXPECT_TRUE(kp->SetFromText("1e39"));
  EXPECT_EQ(kp->GetDouble(), 1e39);

  // A register answer takes its other lines and says that one was refused.
  EXPECT_FALSE(ppar->SetFromText("PPAR3=nan\rPPAR4=1.25\rPPAR5=1e309\r"));
  EXPECT_EQ(ppar->GetTextAt(3), "2.5");
  EXPECT_EQ(ppar->GetTextAt(4), "1.25");
  EXPECT_EQ(ppar->GetIndexCount(), 2) << "a refused index gets no entry";
  EXPECT_TRUE(ppar->SetFromText("PPAR6=1\r"));
}

TEST(CParameter, WrongTypeGettersSaySoAndChangeNothing) {
  // Must be in place before the getters run, because each wrong call raises its message at once.
  // The expected list follows the order of the three calls.
  testing_support::ScriptedQuestions questions;
  auto kp = ReadParameter(DoubleRecord("KP", 1.5, 0.5, 0.0, 10.0, {}));
  auto a = ReadParameter(IntRecord("A", 3, 1, 0, 10, {}));
  EXPECT_EQ(kp->GetInt(), 0);
  EXPECT_EQ(a->GetDouble(), 0.0);
  EXPECT_EQ(a->GetList(), nullptr);
  EXPECT_EQ(questions.Texts(),
            (std::vector<std::string>{"Cannot Get Integer value (Wrong Type!)", "Cannot Get Double value (Wrong Type!)",
                                      "Cannot Get List value (Wrong Type!)"}));
  EXPECT_EQ(kp->GetDouble(), 1.5);
  EXPECT_EQ(a->GetInt(), 3);
  EXPECT_EQ(a->GetType(), CParameter::kInteger);
}

// Shared by the integer and the double table; the integer test casts start and compares after as a
// double, which is exact for these small numbers.
struct StepCase {
  const char* legend;
  double start;
  bool up;
  double after;
};

TEST(CParameter, IntegerStepsStopAtTheLimits) {
  const StepCase cases[] = {
      {"up within", 50, true, 55},     {"up past the maximum", 98, true, 100}, {"up at the maximum", 100, true, 100},
      {"down within", 50, false, 45},  {"down past the minimum", -8, false, -10},
      {"down at the minimum", -10, false, -10},
  };
  // The numbers are value, step, minimum and maximum. From 98 a step of 5 would reach 103 and
  // stops at 100; from -8 it would reach -13 and stops at -10.
  auto a = ReadParameter(IntRecord("A", 0, 5, -10, 100, {}));
  for (const auto& c : cases) {
    a->SetInt(static_cast<int>(c.start));
    a->Step(c.up);
    EXPECT_EQ(a->GetInt(), c.after) << c.legend;
  }
  // Step and limits span the whole int range, so a plain addition or subtraction would overflow
  // before it could be compared with the limit.
  auto wide = ReadParameter(IntRecord("W", INT_MAX, INT_MAX, INT_MIN, INT_MAX, {}));
  wide->Step(true);
  EXPECT_EQ(wide->GetInt(), INT_MAX) << "no overflow past the largest integer";
  wide->SetInt(INT_MIN);
  wide->Step(false);
  EXPECT_EQ(wide->GetInt(), INT_MIN);
}

TEST(CParameter, DoubleStepsStopAtTheLimits) {
  const StepCase cases[] = {
      {"up within", 2.5, true, 3.5},
      {"up past the maximum stops at it", 9.5, true, 10.0},
      {"up above the maximum sets it", 10.5, true, 10.0},
      {"up at the maximum stays", 10.0, true, 10.0},
      {"down within", 2.5, false, 1.5},
      {"down past the minimum stops at it", 0.5, false, 0.0},
      {"down below the minimum sets it", -0.5, false, 0.0},
  };
  auto kp = ReadParameter(DoubleRecord("KP", 0.0, 1.0, 0.0, 10.0, {}));
  for (const auto& c : cases) {
    // SetDouble takes 10.5 and -0.5 unchanged although the limits are 0 and 10; the step that
    // follows brings them back to the limit.
    kp->SetDouble(c.start);
    kp->Step(c.up);
    EXPECT_DOUBLE_EQ(kp->GetDouble(), c.after) << c.legend;
  }
  auto mode = ReadParameter(ListRecord("MODE", {{1, "a"}, {2, "b"}}, 1, {}));
  mode->Step(true);
  EXPECT_EQ(mode->GetInt(), 1) << "lists do not step";
}

TEST(CParameter, IndexedAnswerSkipsTheRepeatedFirstIndex) {
  auto xa = ReadParameter(IndexedIntRecord("XA", "Position", 1, {0, 0, 0, 0}, {}));
  // The second XA1 is skipped and index 1 keeps 10, yet reading goes on and XA3 still arrives.
  xa->SetFromText("XA1=10\rXA2=20\rXA1=11\rXA3=30\r");
  EXPECT_EQ(xa->GetIntAt(1), 10);
  EXPECT_EQ(xa->GetIntAt(2), 20);
  EXPECT_EQ(xa->GetIntAt(3), 30);

  auto xb = ReadParameter(IndexedIntRecord("XB", "Position", 1, {0, 0, 0}, {}));
  // Line feeds around a line are ignored, but a line counts only once its carriage return has
  // come, so XB2 stays 0.
  xb->SetFromText("\nXB1=10\r\nXB2=20");
  EXPECT_EQ(xb->GetIntAt(1), 10);
  EXPECT_EQ(xb->GetIntAt(2), 0) << "text after the last carriage return is ignored";

  xb->SetFromText("OK\rXB3=-4\r");
  EXPECT_EQ(xb->GetIntAt(3), -4) << "a line without digits is passed over";
  // Asking for an index outside 1 to 3 answers 0 and adds no entry, as the count below confirms.
  EXPECT_EQ(xb->GetIntAt(0), 0);
  EXPECT_EQ(xb->GetIndexCount(), 3);
}

TEST(CParameter, IndexCaptionsAlignTheNumbers) {
  Bytes record;
  record.Head("R", kIntCode | kIndexed | kIndexNames, "User register").U32(0).U32(150);
  // The record must hold exactly 151 names, empty ones included, or the reader would take the tag
  // count from the wrong place.
  for (int i = 0; i <= 150; ++i) record.Text(i == 7 ? "Seven" : "");
  record.Tags({});
  auto r = ReadParameter(record);
  // An empty name gives a built caption whose gap shrinks as the number gets longer. The index -1
  // gets the same gap as 100.
  EXPECT_EQ(r->GetIndexCaption(5), "R5          User register 5.");
  EXPECT_EQ(r->GetIndexCaption(9), "R9          User register 9.");
  EXPECT_EQ(r->GetIndexCaption(10), "R10        User register 10.");
  EXPECT_EQ(r->GetIndexCaption(100), "R100      User register 100.");
  EXPECT_EQ(r->GetIndexCaption(-1), "R-1      User register -1.");
  EXPECT_EQ(r->GetIndexCaption(7), "Seven");
  EXPECT_EQ(r->GetIndexCount(), 151) << "indices with only a name count as stored";
}

TEST(CParameter, CopiesAreDeep) {
  auto xa = ReadParameter(IndexedIntRecord("XA", "Position", 1, {1, 2, 3}, {0, 4}));
  CParameter copy(*xa);
  copy.SetIntAt(2, 99);
  // Index 9 lies outside the record's range of 1 to 3 but still gets an entry, in the copy alone.
  copy.SetIntAt(9, 9);
  EXPECT_EQ(xa->GetIntAt(2), 2);
  EXPECT_EQ(xa->GetIndexCount(), 3);
  EXPECT_EQ(copy.GetIndexCount(), 4);
  EXPECT_TRUE(copy.HasTag(4));
  int index = copy.GetFirstStoredIndex();
  std::vector<int> order;
  // The walk is bounded by the count. Waiting for an end value from GetNextIndex would never
  // finish, since the last entry returns itself.
  for (int i = 0; i < copy.GetIndexCount(); ++i, index = copy.GetNextIndex(index)) order.push_back(index);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 9}));
  EXPECT_EQ(copy.GetNextIndex(9), 9) << "the last entry answers its own index";

  auto mode = ReadParameter(ListRecord("MODE", {{1, "a"}, {2, "b"}}, 2, {}));
  CParameter listCopy(*mode);
  listCopy.SetInt(1);
  EXPECT_EQ(mode->GetInt(), 2);
  EXPECT_EQ(listCopy.GetInt(), 1);
}

TEST(CParameter, TagsAreKeptOnce) {
  auto a = ReadParameter(IntRecord("A", 0, 1, 0, 1, {3, 1, 3}));
  a->AddTag(1);
  a->AddTag(2);
  // Repeats from the record and from AddTag are both dropped, and the tags come out in ascending
  // order.
  EXPECT_EQ(a->GetTags(), (std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(a->HasTag(0));
}

}  // namespace
