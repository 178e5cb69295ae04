/*
 * Runs short texts through the parser that turns editor text into a controller program, and
 * listings through the one that goes the other way. Going forward, labels and comments vanish, a
 * jump to a label becomes a jump to a command number counted from 0, and a line map leads from
 * that number back to the editor line. The label list and the line map are also tested alone, the
 * map against a vector that renumbers entry by entry. Errors reach the tests as recorded messages,
 * so the recorder has to exist before the text is parsed.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "document/CLabelList.h"
#include "document/CParseControllerProgram.h"
#include "document/CParseProgram.h"
#include "tests/support/ScriptedQuestions.h"

namespace {

// Holds what a parse leaves once its parser is gone; map is null after a label defined twice.
struct Parsed {
  std::string program;
  std::unique_ptr<CLineList> map;
};

Parsed Parse(const std::string& text) {
  CParseProgram parser(text);
  return {parser.GetProgram(), parser.GetLineList()};
}

TEST(ParseProgram, TranslatesLabelsCommentsAndJumps) {
  struct Case {
    const char* legend;
    const char* text;
    const char* program;
  };
  // A label gets the number of the next command. With MA 1 ahead of ":loop MA 100", loop is 1,
  // hence J1; a label after the last of two commands gets 2, one past the end. With a blank after
  // J the label counts as a definition, which leaves a bare J.
  const Case cases[] = {
      {"label, comment, jump", ":start  // comment\n  MA 1000\n  J:start\n", "MA 1000\r\nJ0\r\n"},
      {"label and command on one line", "MA 1\n:loop MA 100\nJ:loop", "MA 1\r\nMA 100\r\nJ1\r\n"},
      {"blank after J makes a label", "MA 1\nJ :loop\n", "MA 1\r\nJ\r\n"},
      {"comment after a jump", ":loop\nJ:loop ;note\nJ:loop//note\n", "J0\r\nJ0\r\n"},
      {"jumps in any case", ":a\nj:a\njs:a\njS:a\nJs:a\n", "J0\r\nJS0\r\nJS0\r\nJS0\r\n"},
      {"short and numbered jumps pass", "J:\nJ12\n", "J:\r\nJ12\r\n"},
      {"string keeps its content", "PRINT \"a;b//c:d\" 1\n", "PRINT \"a;b//c:d\" 1\r\n"},
      {"open string is closed", "PRINT \"abc\nMA 2\n", "PRINT \"abc\"\r\nMA 2\r\n"},
      {"two commands on one line", "MA 1 MR 2\n", "MA 1 MR 2\r\n"},
      {"label after the last command", "J:end\nMA 1\n:end\n", "J2\r\nMA 1\r\n"},
      {"CR LF text", ":x\r\nMA 5\r\nJ:x\r\n", "MA 5\r\nJ0\r\n"},
      {"single slash is a character", "MA 10/2\n", "MA 10/2\r\n"},
      {"no command at all", "// nothing\n\n  ; here\n", ""},
      {"empty text", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(c.text).program, c.program) << c.legend;
}

TEST(ParseProgram, TheLineMapPointsAtTheEditorLines) {
  const Parsed p = Parse(":start  // comment\n  MA 1000\n  J:start\n");
  ASSERT_NE(p.map, nullptr);
  EXPECT_EQ(p.map->FindEditorLine(0), 1);
  EXPECT_EQ(p.map->FindEditorLine(1), 2);
  const Parsed inline_label = Parse("MA 1\n:loop MA 100\n");
  EXPECT_EQ(inline_label.map->FindEditorLine(1), 1);
}

TEST(ParseProgram, ManyCommentLinesBeforeTheLastCommandLoseNothing) {
  std::string text = "MA 1\n";
  for (int i = 0; i < 300; ++i) text += "// comment " + std::to_string(i) + "\n";
  text += "MA 2\n";
  const Parsed p = Parse(text);
  EXPECT_EQ(p.program, "MA 1\r\nMA 2\r\n");
  EXPECT_EQ(p.map->FindEditorLine(1), 301);
}

TEST(ParseProgram, ALabelDefinedTwiceEmptiesTheProgramAndTheMap) {
  testing_support::ScriptedQuestions questions;
  const Parsed p = Parse(":a\nMA 1\n:a\nJ:a\n");
  EXPECT_EQ(p.program, "");
  EXPECT_EQ(p.map, nullptr);
  EXPECT_EQ(questions.Texts(), std::vector<std::string>{"Label: \":a\" defined twice."});
}

TEST(ParseProgram, AnUndefinedLabelEmptiesTheProgramButKeepsTheMap) {
  testing_support::ScriptedQuestions questions;
  // In the first text the word after the name makes the jump miss the label; in the second the
  // names differ in case.
  for (const char* text : {"MA 1\nJ:loop extra\n:loop\n", ":Loop\nMA 1\nJ:loop\n"}) {
    questions.Clear();
    const Parsed p = Parse(text);
    EXPECT_EQ(p.program, "") << text;
    EXPECT_NE(p.map, nullptr) << text;
    ASSERT_EQ(questions.Texts().size(), 1u);
    EXPECT_EQ(questions.Texts()[0].rfind("Label not defined: :", 0), 0u);
  }
  EXPECT_EQ(questions.Texts()[0], "Label not defined: :loop");
}

TEST(LineList, RemoveAndRenumberShiftsTheLaterEntries) {
  CLineList map;
  for (int i = 0; i < 4; ++i) map.Add(i * 10, i);
  map.RemoveAndRenumber(1);
  map.RemoveAndRenumber(7);
  EXPECT_EQ(map.FindEditorLine(0), 0);
  EXPECT_EQ(map.FindEditorLine(1), 20);
  EXPECT_EQ(map.FindEditorLine(2), 30);
  EXPECT_EQ(map.FindEditorLine(3), -1);
}

// The map against a plain list that renumbers every later entry, over
// removals at the front, the back, the middle and past the end.
TEST(LineList, RenumbersLikeAPlainList) {
  struct Entry {
    int editorLine;
    int controllerLine;
  };
  // A fixed seed gives the same sequence in each run, so a failure can be repeated from its round
  // and step.
  std::mt19937 random(13);
  for (int round = 0; round < 20; ++round) {
    CLineList map;
    std::vector<Entry> model;
    int line = -1;
    for (int i = 0; i < 200; ++i) {
      line += 1 + static_cast<int>(random() % 3);  // gaps too
      map.Add(i, line);
      model.push_back({i, line});
    }
    for (int step = 0; step < 300; ++step) {
      if (step % 7 == 0) {
        // A new line lies 1 or 2 past the last one, which keeps the list ascending and leaves gaps
        // here as well.
        const int next = (model.empty() ? 0 : model.back().controllerLine) + 1 + static_cast<int>(random() % 2);
        map.Add(1000 + step, next);
        model.push_back({1000 + step, next});
      }
      const int target = static_cast<int>(random() % 420) - 5;
      map.RemoveAndRenumber(target);
      for (auto it = model.begin(); it != model.end(); ++it) {
        if (it->controllerLine != target) continue;
        // Erasing 5 from 3, 5, 6 leaves 3, 5: the numbers stay distinct, so at most one entry
        // matches a target. A target in a gap matches none and shifts nothing.
        for (auto later = model.erase(it); later != model.end(); ++later) --later->controllerLine;
        break;
      }
      ASSERT_EQ(map.Count(), model.size()) << "round " << round << " step " << step;
    }
    for (int c = -2; c < 420; ++c) {
      int expected = -1;
      for (const Entry& e : model)
        if (e.controllerLine == c) expected = e.editorLine;
      ASSERT_EQ(map.FindEditorLine(c), expected) << "round " << round << " line " << c;
    }
  }
}

TEST(LabelList, KeepsLineOrderWithTheNewestFirstAmongEqualLines) {
  CLabelList labels;
  EXPECT_TRUE(labels.Add(":c", 5));
  EXPECT_TRUE(labels.Add(":a", 2));
  EXPECT_TRUE(labels.Add(":b", 5));
  EXPECT_FALSE(labels.Add(":a", 9)) << "a name is entered once";
  EXPECT_EQ(labels.Find(":a"), 2);
  EXPECT_EQ(labels.Find(":A"), -1);
  std::vector<std::string> order;
  while (const auto label = labels.PopFront()) order.push_back(label->name + "@" + std::to_string(label->line));
  EXPECT_EQ(order, (std::vector<std::string>{":a@2", ":b@5", ":c@5"}));
  EXPECT_EQ(labels.Find(":b"), -1) << "a popped label is gone";
  EXPECT_TRUE(labels.Add(":b", 1));
}

TEST(ParseControllerProgram, NumberedJumpsGetLabels) {
  struct Case {
    const char* legend;
    const char* listing;
    const char* text;
  };
  const Case cases[] = {
      {"jump back to the start", "MA 1000\rJ0\r", ":Label000\r\n\tMA 1000\r\n\tJ:Label000\r\n"},
      {"subroutine", "JS12\r", "\tJS:Label012\r\n:Label012\r\n"},
      {"target beyond the end", "MA 1\rJ5\r", "\tMA 1\r\n\tJ:Label005\r\n:Label005\r\n"},
      {"two jumps to one target", "MA 1\rJ0\rJ0\r", ":Label000\r\n\tMA 1\r\n\tJ:Label000\r\n\tJ:Label000\r\n"},
      {"not a jump", "JX\rjs\r", "\tJX\r\n\tjs\r\n"},
      {"jump at the very end is dropped", "MA 1\rJ1", "\tMA 1\r\n"},
      {"text after the last CR is not written", "MA 1\rMA 2", "\tMA 1\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CParseControllerProgram(c.listing).GetText(), c.text) << c.legend;
  }
}

TEST(ParseControllerProgram, ItsTextParsesBackToTheSameProgram) {
  const std::string listing = "MA 1000\rJS3\rMR 5\rJ0\rH\r";
  const std::string text = CParseControllerProgram(listing).GetText();
  // JS3 finds the J0 line, command 3, again. This needs targets inside the listing: J5 after MA 1
  // would come back as J2, the number of a label at the end.
  EXPECT_EQ(Parse(text).program, "MA 1000\r\nJS3\r\nMR 5\r\nJ0\r\nH\r\n");
}

}  // namespace
