/*
 * Drives a find and replace dialog through its named child widgets and checks the effect on a real
 * QPlainTextEdit. The fixture places the caret, opens the dialog on the editor, fills in the
 * fields and clicks buttons, then reads back the selection, the text and the messages collected by
 * the scripted questions. The caret and selection live in the editor, so each click carries on
 * from where the previous one left off. Parameterised cases cover single searches, and the
 * remaining tests cover sequences of clicks and how one dialog serves both modes.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCursor>

#include "document/windows/CFindReplaceDlg.h"
#include "tests/support/ScriptedQuestions.h"

namespace {

// An editor with its dialog, driven through the dialog's controls.
class FindReplace : public ::testing::Test {
protected:
  // The caret is set before the dialog opens, because setPlainText resets it to 0 and a search
  // starts from it. Resetting the text also empties the undo history, so an undo in a test reaches
  // only what the dialog did.
  void Open(const QString& text, bool replace, int caret = 0) {
    editor_.setPlainText(text);
    PlaceCaret(caret);
    dialog_ = CFindReplaceDlg::Open(editor_, replace);
  }

  void PlaceCaret(int position) {
    QTextCursor cursor = editor_.textCursor();
    cursor.setPosition(position);
    editor_.setTextCursor(cursor);
  }

  // Finds hidden widgets too, so the replace field can be filled in find mode. The check is EXPECT
  // because ASSERT cannot be used in a function that returns a value.
  template <typename T>
  T* Control(const char* name) {
    T* control = dialog_->findChild<T*>(name);
    EXPECT_NE(control, nullptr) << name;
    return control;
  }

  // Leaving out the second argument clears the replacement field. Filling in the search text must
  // come before a find click, since the button is disabled while that text is empty and click() on
  // a disabled button does nothing.
  void Set(const char* what, const char* with = "") {
    Control<QLineEdit>("findWhat")->setText(what);
    Control<QLineEdit>("replaceWith")->setText(with);
  }

  void Click(const char* name) { Control<QPushButton>(name)->click(); }

  // The selection as start and text.
  std::pair<int, QString> Selection() const {
    const QTextCursor cursor = editor_.textCursor();
    return {cursor.selectionStart(), cursor.selectedText()};
  }

  QString Text() const { return editor_.toPlainText(); }

  // Declared before the editor, so it is constructed first and destroyed last, and covers the
  // whole life of the dialog.
  testing_support::ScriptedQuestions questions_;
  QPlainTextEdit editor_;
  // Not owned here: the dialog is a child of the editor and is destroyed with it.
  CFindReplaceDlg* dialog_ = nullptr;
};

struct FindCase {
  // Also becomes the test name suffix, so it must be unique and hold only letters, digits or
  // underscores.
  const char* legend;
  const char* text;
  int caret;
  const char* what;
  bool matchCase;
  bool wholeWord;
  bool up;
  int found;  // selection start, -1 when not found
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FindCase; failures then show the legend instead of raw bytes.
void PrintTo(const FindCase& c, std::ostream* out) { *out << c.legend; }

class FindNextCase : public FindReplace, public ::testing::WithParamInterface<FindCase> {};

TEST_P(FindNextCase, SelectsTheNextMatchOrSaysSo) {
  const FindCase& c = GetParam();
  Open(c.text, false, c.caret);
  Set(c.what);
  Control<QCheckBox>("matchCase")->setChecked(c.matchCase);
  Control<QCheckBox>("wholeWord")->setChecked(c.wholeWord);
  Control<QRadioButton>(c.up ? "up" : "down")->setChecked(true);
  Click("findNext");
  if (c.found < 0) {
    // A miss leaves the caret where it was with nothing selected, even though the search wraps
    // round the text.
    EXPECT_EQ(Selection(), std::make_pair(c.caret, QString()));
    EXPECT_EQ(questions_.Texts(), std::vector<std::string>{"Cannot find the string '" + std::string(c.what) + "'."});
    return;
  }
  EXPECT_EQ(Selection().first, c.found);
  // Only the length is compared, since a search that ignores case may select "ma" for "MA".
  EXPECT_EQ(Selection().second.size(), QString(c.what).size());
  EXPECT_TRUE(questions_.Texts().empty());
}

// In "MAX MA1 MA" a letter or a digit after MA spoils the whole word, so the match is at 8. With
// the caret at 1 in "MA 1\nMA 2", the match at 0 begins before the caret, and the five characters
// of the first line put the next one at 5. Searching up from 6 in "MA MA MA" passes over the match
// that begins at the caret and takes the one at 3.
INSTANTIATE_TEST_SUITE_P(
    CFindReplaceDlg, FindNextCase,
    ::testing::Values(FindCase{"IgnoresCaseUnlessAsked", "xa ma MA", 0, "MA", false, false, false, 3},
                      FindCase{"MatchCase", "xa ma MA", 0, "MA", true, false, false, 6},
                      FindCase{"WholeWordSkipsLongerWords", "MAX MA1 MA", 0, "MA", false, true, false, 8},
                      FindCase{"FromTheCaret", "MA 1\nMA 2", 1, "MA", false, false, false, 5},
                      FindCase{"UpFromTheCaret", "MA MA MA", 6, "MA", false, false, true, 3},
                      FindCase{"DownWrapsToTheStart", "MA 1\nGO", 6, "MA", false, false, false, 0},
                      FindCase{"UpWrapsToTheEnd", "GO MA", 1, "MA", false, false, true, 3},
                      FindCase{"Missing", "MA 1\nGO", 2, "ZZ", false, false, false, -1},
                      FindCase{"MissingWithCase", "MA 1", 0, "ma", true, false, false, -1}),
    [](const auto& info) { return std::string(info.param.legend); });

// Each click continues after the match selected by the last one. Lines are five characters long
// with their break, giving 0, 5 and 10, and the fourth click wraps to 0.
TEST_F(FindReplace, FindNextWalksThroughEveryMatch) {
  Open("MA 1\nMA 2\nMA 3", false);
  Set("MA");
  std::vector<int> starts;
  for (int i = 0; i < 4; ++i) {
    Click("findNext");
    starts.push_back(Selection().first);
  }
  EXPECT_EQ(starts, (std::vector<int>{0, 5, 10, 0}));
}

// Case is ignored here, so both "MA" and "ma" change, while "MAX" is kept by the whole word box. A
// single undo has to bring back both lines.
TEST_F(FindReplace, ReplaceAllReplacesEachMatchOnceAsOneUndoStep) {
  Open("MA 1\nma 2\nMAX 3", true);
  Set("MA", "MAMA");
  Control<QCheckBox>("wholeWord")->setChecked(true);
  Click("replaceAll");
  EXPECT_EQ(Text(), "MAMA 1\nMAMA 2\nMAX 3");
  editor_.undo();
  EXPECT_EQ(Text(), "MA 1\nma 2\nMAX 3");
  EXPECT_TRUE(questions_.Texts().empty());
}

TEST_F(FindReplace, ReplaceAllHonoursCaseAndSaysWhenNothingMatches) {
  Open("MA ma", true);
  Set("ma", "X");
  Control<QCheckBox>("matchCase")->setChecked(true);
  Click("replaceAll");
  EXPECT_EQ(Text(), "MA X");
  Set("zz", "X");
  Click("replaceAll");
  EXPECT_EQ(Text(), "MA X");
  // One entry in the list shows that the first run, which did replace something, gave no message.
  EXPECT_EQ(questions_.Texts(), std::vector<std::string>{"Cannot find the string 'zz'."});
}

TEST_F(FindReplace, ReplaceChangesOnlyASelectedMatchThenFindsTheNext) {
  Open("MA 1\nMA 2\nMA 3", true);
  Set("MA", "GO");
  // Nothing selected yet: the first press only finds.
  Click("replace");
  EXPECT_EQ(Text(), "MA 1\nMA 2\nMA 3");
  EXPECT_EQ(Selection(), std::make_pair(0, QString("MA")));
  Click("replace");
  EXPECT_EQ(Text(), "GO 1\nMA 2\nMA 3");
  EXPECT_EQ(Selection(), std::make_pair(5, QString("MA")));
  // The third press replaces the match at 5 and selects the one at 10. The fourth replaces that
  // one, finds no further match and reports it once.
  Click("replace");
  Click("replace");
  EXPECT_EQ(Text(), "GO 1\nGO 2\nGO 3");
  EXPECT_EQ(questions_.Texts(), std::vector<std::string>{"Cannot find the string 'MA'."});
}

TEST_F(FindReplace, OneDialogPerEditorShowingWhatTheModeNeeds) {
  Open("MA 100\nGO", false);
  EXPECT_EQ(dialog_->windowTitle(), "Find");
  EXPECT_TRUE(Control<QGroupBox>("direction")->isVisible());
  for (const char* name : {"replace", "replaceAll"}) EXPECT_FALSE(Control<QPushButton>(name)->isVisible()) << name;
  EXPECT_FALSE(Control<QLineEdit>("replaceWith")->isVisible());
  EXPECT_FALSE(Control<QPushButton>("findNext")->isEnabled());

  // The selection becomes the text to find.
  QTextCursor cursor = editor_.textCursor();
  // Positions 3 to 6 of "MA 100" cover "100".
  cursor.setPosition(3);
  cursor.setPosition(6, QTextCursor::KeepAnchor);
  editor_.setTextCursor(cursor);
  // A second call for the same editor returns the existing dialog, switched to replace mode and
  // with its search text refreshed.
  CFindReplaceDlg* again = CFindReplaceDlg::Open(editor_, true);
  EXPECT_EQ(again, dialog_);
  EXPECT_EQ(dialog_->windowTitle(), "Replace");
  EXPECT_EQ(Control<QLineEdit>("findWhat")->text(), "100");
  EXPECT_TRUE(Control<QPushButton>("findNext")->isEnabled());
  for (const char* name : {"replace", "replaceAll"}) EXPECT_TRUE(Control<QPushButton>(name)->isVisible()) << name;
  EXPECT_FALSE(Control<QGroupBox>("direction")->isVisible());

  Click("IDCANCEL");
  EXPECT_FALSE(dialog_->isVisible());
  // Cancelling only hides the dialog; it remains the editor's single dialog child.
  EXPECT_EQ(editor_.findChildren<CFindReplaceDlg*>().size(), 1);
}

}  // namespace
