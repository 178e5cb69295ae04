/*
 * Puts keys, clipboard text, setters and arrow steps through a number field and checks its text,
 * caret and modified flag. User input and SetText pass a filter that leaves digits, one point and
 * a front minus; Qt's own setText goes round it, which is how the tests plant unfiltered text. The
 * modified flag is the shared state: user changes and steps set it, the field's own setters and
 * getters clear it, so the tests put it into a known state before they look. With a parameter
 * attached, stepping starts from the field's text and writes the result to both field and
 * parameter.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <cctype>
#include <functional>
#include <memory>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QTest>

#include "app/COnlineEdit.h"
#include "parameters/CParameter.h"
#include "tests/parameters/CommandListBytes.h"

namespace {

using commandlist_bytes::DoubleRecord;
using commandlist_bytes::IntRecord;
using commandlist_bytes::ReadParameter;

class OnlineEditTest : public ::testing::Test {
protected:
  OnlineEditTest() { edit.show(); }

  // The field as the program left it: text, caret or selection, not modified.
  void Start(const char* text, int selectionStart, int selectionEnd) {
    // setText drops the selection and moves the caret to the end, so the caret or selection has to
    // be placed after it.
    edit.setText(QString::fromLatin1(text));
    // Equal positions mean a bare caret. A selection is given as start and length, so 1 and 3 on
    // 1234 select 23 and leave the caret at 3.
    if (selectionStart == selectionEnd) edit.setCursorPosition(selectionStart);
    else edit.setSelection(selectionStart, selectionEnd - selectionStart);
    edit.setModified(false);
  }
  void Paste(const char* text) {
    // The empty string stands for a clipboard that holds nothing at all, which is not the same as
    // one holding an empty text.
    if (text[0] == '\0') QApplication::clipboard()->clear();
    else QApplication::clipboard()->setText(QString::fromLatin1(text));
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
  }

  // The flag, set again for the next getter.
  bool TakeModified() {
    // Without setting the flag again, a getter that forgets to clear it would pass on the strength
    // of the one before.
    const bool was = edit.isModified();
    edit.setModified(true);
    return was;
  }

  COnlineEdit edit;
};

// One row of input and its outcome. Typing comes before pasting if a row has both, and equal
// selection positions give a caret.
struct InputCase {
  const char* legend;
  const char* start;
  int selectionStart;
  int selectionEnd;
  const char* typed;   // or nullptr
  const char* pasted;  // or nullptr; "" for a clipboard without text
  const char* text;
  int caret;
  bool modified;
  int selected = 0;  // characters still selected
};

// Test names in the report carry the legend, not the bytes.
void PrintTo(const InputCase& c, std::ostream* out) { *out << c.legend; }

// Row names from their legends, for the test report.
template <typename Case>
std::string Legend(const ::testing::TestParamInfo<Case>& info) {
  std::string name;
  // Parameterized test names may hold letters, digits and underscores, so blanks and apostrophes
  // become underscores; two legends of one table must still differ after that. The cast is needed
  // because isalnum is undefined for a negative char.
  for (const char* c = info.param.legend; *c != '\0'; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
}

class OnlineEditInput : public OnlineEditTest, public ::testing::WithParamInterface<InputCase> {};

TEST_P(OnlineEditInput, GivesTheNumberCaretAndFlag) {
  const InputCase& c = GetParam();
  Start(c.start, c.selectionStart, c.selectionEnd);
  if (c.typed != nullptr) QTest::keyClicks(&edit, QString::fromLatin1(c.typed));
  if (c.pasted != nullptr) Paste(c.pasted);
  EXPECT_EQ(edit.text().toLatin1().toStdString(), c.text);
  EXPECT_EQ(edit.cursorPosition(), c.caret);
  EXPECT_EQ(edit.selectedText().size(), c.selected);
  EXPECT_EQ(edit.isModified(), c.modified);
}

// The filter judges the whole text after the insertion. A point typed into 12.5 at 1 gives 1.2.5,
// where the first point stays and the later one goes: 1.25 with the caret at 2. A minus typed into
// 12 at 1 gives 1-2 and then 12 again, yet the field counts as modified, whereas a letter is
// refused before it touches text, selection or flag. In the paste abc-12.3.4 the minus is not in
// front, so it goes along with the letters.
const InputCase kInputCases[] = {
    {"a comma is a decimal point", "", 0, 0, "1,5", nullptr, "1.5", 3, true},
    {"a second point at the end disappears", "1.5", 3, 3, ".", nullptr, "1.5", 3, true},
    {"a point before the first one stays, the later goes", "12.5", 1, 1, ".", nullptr, "1.25", 2, true},
    {"a minus at the front stays", "12", 0, 0, "-", nullptr, "-12", 1, true},
    {"a minus after a digit goes", "12", 1, 1, "-", nullptr, "12", 1, true},
    {"a minus only removes the selection", "123", 1, 2, "-", nullptr, "13", 1, true},
    {"a second minus at the front goes", "-12", 1, 1, "-", nullptr, "-12", 1, true},
    {"a point in front of a minus drops the minus", "-1", 0, 0, ".", nullptr, ".1", 1, true},
    {"a letter changes nothing", "12", 1, 1, "a", nullptr, "12", 1, false},
    {"a slash changes nothing", "12", 2, 2, "/", nullptr, "12", 2, false},
    {"a blank and a plus change nothing", "12", 2, 2, " +", nullptr, "12", 2, false},
    {"a letter keeps the selection's text", "123", 0, 3, "e", nullptr, "123", 3, false, 3},
    {"a digit replaces the selection", "1234", 1, 3, "9", nullptr, "194", 2, true},
    {"backspace is the standard edit", "12", 2, 2, "\b", nullptr, "1", 1, true},
    {"a paste keeps only the number", "", 0, 0, nullptr, "abc-12.3.4", "12.34", 5, true},
    {"a pasted minus at the front stays", "12", 0, 0, nullptr, "-5", "-512", 2, true},
    {"a pasted minus inside goes", "12", 1, 1, nullptr, "-3", "132", 2, true},
    {"a paste replaces the selection", "12.0", 1, 4, nullptr, "7,5", "17.5", 4, true},
    {"a pasted point before the first one wins", "1.5", 0, 0, nullptr, "2.", "2.15", 2, true},
    {"blanks and characters above 127 go", "", 0, 0, nullptr, "\xe9" "1 000", "1000", 4, true},
    {"a clipboard without text changes nothing", "12", 1, 1, nullptr, "", "12", 1, false},
};

INSTANTIATE_TEST_SUITE_P(TypingAndPasting, OnlineEditInput, ::testing::ValuesIn(kInputCases), Legend<InputCase>);

TEST_F(OnlineEditTest, SettersShowTheFilteredTextAndClearTheFlag) {
  struct SetCase {
    const char* legend;
    std::function<void(COnlineEdit&)> set;
    const char* text;
  };
  // The last two rows differ on purpose: a text without a number empties the field, but an empty
  // text leaves the held 1,2a5 there and filters it to 1.25.
  const SetCase cases[] = {
      {"a double always has four decimals", [](COnlineEdit& e) { e.SetDouble(2.5); }, "2.5000"},
      {"a negative integer", [](COnlineEdit& e) { e.SetInt(-3); }, "-3"},
      {"a long", [](COnlineEdit& e) { e.SetLong(1234567); }, "1234567"},
      {"text loses what is not a number", [](COnlineEdit& e) { e.SetText("7x"); }, "7"},
      {"text of no number empties the field", [](COnlineEdit& e) { e.SetText("abc"); }, ""},
      {"an empty text filters the current one in place", [](COnlineEdit& e) { e.SetText(""); }, "1.25"},
  };
  for (const auto& c : cases) {
    Start("1,2a5", 0, 0);
    // The flag is raised first, so that a false afterwards is the setter's doing.
    edit.setModified(true);
    c.set(edit);
    EXPECT_EQ(edit.text().toLatin1().toStdString(), c.text) << c.legend;
    EXPECT_FALSE(edit.isModified()) << c.legend;
  }
}

TEST_F(OnlineEditTest, AnEmptyTextOnAnEmptyFieldChangesNothing) {
  // This is the empty text with nothing to filter; the flag must be cleared even though the text
  // stays as it is.
  Start("", 0, 0);
  edit.setModified(true);
  edit.SetText("");
  EXPECT_EQ(edit.text(), "");
  EXPECT_FALSE(edit.isModified());
}

TEST_F(OnlineEditTest, GettersReadTheLeadingNumberAndClearTheFlag) {
  struct GetCase {
    const char* text;
    int asInt;
    long asLong;
    unsigned int asUInt;
    float asFloat;
  };
  // Reading stops at the first character that does not fit the type, so 12.7 is 12 as an integer
  // and a lone point is 0. As unsigned, -1 wraps to 4294967295. The last row exceeds an int and is
  // held at 2147483647 for both GetInt and GetUInt, while GetLong returns it whole, which takes a
  // long of 64 bits.
  const GetCase cases[] = {
      {"12.7", 12, 12, 12u, 12.7f},
      {"-1", -1, -1, 4294967295u, -1.0f},
      {"-0.25", 0, 0, 0u, -0.25f},
      {".", 0, 0, 0u, 0.0f},
      {"", 0, 0, 0u, 0.0f},
      {"9876543210", 2147483647, 9876543210L, 2147483647u, 9876543210.0f},
  };
  for (const auto& c : cases) {
    edit.setText(c.text);
    edit.setModified(true);
    EXPECT_EQ(edit.GetInt(), c.asInt) << c.text;
    EXPECT_FALSE(TakeModified()) << c.text;
    EXPECT_EQ(edit.GetLong(), c.asLong) << c.text;
    EXPECT_FALSE(TakeModified()) << c.text;
    EXPECT_EQ(edit.GetUInt(), c.asUInt) << c.text;
    EXPECT_FALSE(TakeModified()) << c.text;
    EXPECT_FLOAT_EQ(edit.GetFloat(), c.asFloat) << c.text;
    EXPECT_FALSE(TakeModified()) << c.text;
    EXPECT_EQ(edit.GetText(), c.text);
    EXPECT_FALSE(TakeModified()) << c.text;
  }
}

TEST_F(OnlineEditTest, SettersChain) {
  auto a = ReadParameter(IntRecord("A", 0, 5, -10, 100, {}));
  // 50 lies within the limits -10 to 100. The field is handed a plain pointer, so the test itself
  // keeps the parameter alive.
  EXPECT_EQ(edit.SetParameter(a.get()).SetInt(50).GetText(), "50");
}

// One step and its outcome: text is what the field shows afterwards, value what the parameter
// holds.
struct StepCase {
  const char* legend;
  bool isDouble;
  const char* start;
  std::function<void(COnlineEdit&)> step;
  const char* text;
  double value;
};

// Test names in the report carry the legend, not the bytes.
void PrintTo(const StepCase& c, std::ostream* out) { *out << c.legend; }

class OnlineEditStep : public OnlineEditTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(OnlineEditStep, MovesTheParameterWithinItsLimits) {
  const StepCase& c = GetParam();
  // The integer steps by 5 between -10 and 100, the double by 1 between 0 and 10. Both start at 0,
  // unlike the field's text, so a step taken from the parameter's old value would give a wrong
  // result.
  auto parameter = c.isDouble ? ReadParameter(DoubleRecord("KP", 0.0, 1.0, 0.0, 10.0, {}))
                              : ReadParameter(IntRecord("A", 0, 5, -10, 100, {}));
  edit.SetParameter(parameter.get());
  // The caret starts at 1, so finding it at 0 later shows that the step moved it.
  Start(c.start, 1, 1);
  c.step(edit);
  EXPECT_EQ(edit.text().toLatin1().toStdString(), c.text);
  EXPECT_EQ(edit.cursorPosition(), 0);
  EXPECT_TRUE(edit.isModified());
  EXPECT_DOUBLE_EQ(c.isDouble ? parameter->GetDouble() : parameter->GetInt(), c.value);
}

const auto kUp = [](COnlineEdit& e) { QTest::keyClick(&e, Qt::Key_Up); };
const auto kDown = [](COnlineEdit& e) { QTest::keyClick(&e, Qt::Key_Down); };
const auto kSpinUp = [](COnlineEdit& e) { e.StepParameter(true); };
const auto kSpinDown = [](COnlineEdit& e) { e.StepParameter(false); };

const StepCase kStepCases[] = {
    {"up within the limits", false, "50", kUp, "55", 55},
    {"down within the limits", false, "50", kDown, "45", 45},
    {"up at the maximum shows the maximum", false, "100", kUp, "100", 100},
    {"up near the maximum stops at it", false, "98", kUp, "100", 100},
    {"down near the minimum stops at it", false, "-8", kDown, "-10", -10},
    {"the field's text, not the parameter's old value, is stepped", false, "7abc", kSpinUp, "12", 12},
    {"the spin button steps down", false, "50", kSpinDown, "45", 45},
    {"a double shows its short form", true, "2.5", kUp, "3.5", 3.5},
    {"a double at the maximum", true, "10", kSpinUp, "10.0", 10.0},
    {"a double near the maximum stops at it", true, "9.5", kUp, "10.0", 10.0},
};

INSTANTIATE_TEST_SUITE_P(Stepping, OnlineEditStep, ::testing::ValuesIn(kStepCases), Legend<StepCase>);

TEST_F(OnlineEditTest, WithoutAParameterTheArrowsDoNothing) {
  // No parameter has been attached here, so there is neither a step size nor a limit to work with,
  // and even the caret must stay.
  Start("12", 1, 1);
  QTest::keyClick(&edit, Qt::Key_Up);
  QTest::keyClick(&edit, Qt::Key_Down);
  edit.StepParameter(true);
  EXPECT_EQ(edit.text(), "12");
  EXPECT_EQ(edit.cursorPosition(), 1);
  EXPECT_FALSE(edit.isModified());
}

TEST_F(OnlineEditTest, AReadOnlyFieldIgnoresTypingPastingAndStepping) {
  auto parameter = ReadParameter(IntRecord("A", 50, 5, -10, 100, {}));
  edit.SetParameter(parameter.get());
  edit.setReadOnly(true);
  // Read-only holds back the user, not the program, so setText can still fill the field. Field and
  // parameter differ, 12 against 50, which shows that neither was written to the other.
  Start("12", 1, 1);
  QTest::keyClicks(&edit, "5");
  Paste("7");
  QTest::keyClick(&edit, Qt::Key_Up);
  edit.StepParameter(false);
  EXPECT_EQ(edit.text(), "12");
  EXPECT_FALSE(edit.isModified());
  EXPECT_EQ(parameter->GetInt(), 50);
}

TEST_F(OnlineEditTest, TheContextMenuPastesThroughTheFilter) {
  Start("1", 1, 1);
  QApplication::clipboard()->setText("x2,5");
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(1, 1), edit.mapToGlobal(QPoint(1, 1)));
  QApplication::sendEvent(&edit, &event);
  // The menu must be opened without waiting for a choice, or sendEvent would not return while it
  // is up. It is then found as the active popup.
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr);
  QAction* paste = nullptr;
  for (QAction* action : menu->actions()) {
    // Qt may add the shortcut to the label after a tab, so just the beginning is compared.
    if (action->text().startsWith("&Paste")) paste = action;
  }
  ASSERT_NE(paste, nullptr);
  paste->trigger();
  menu->close();
  EXPECT_EQ(edit.text(), "12.5");
  EXPECT_TRUE(edit.isModified());
}

TEST_F(OnlineEditTest, UserChangesAreReportedAsEdits) {
  int edits = 0;
  QObject::connect(&edit, &QLineEdit::textEdited, [&] { ++edits; });
  auto parameter = ReadParameter(IntRecord("A", 0, 5, -10, 100, {}));
  edit.SetParameter(parameter.get());
  Start("1", 1, 1);
  QTest::keyClicks(&edit, "2");
  Paste("3");
  QTest::keyClick(&edit, Qt::Key_Up);
  edit.SetInt(4);
  // The typed 2, the paste and the arrow key make one signal apiece, though the filter or the step
  // rewrites the text. Start and SetInt are the program's changes and make none.
  EXPECT_EQ(edits, 3);
}

}  // namespace

namespace {

// A field beside another, so that the focus can leave it; the flag is read
// when it does, as the pages read it.
TEST(OnlineEditFocus, AStepIsStillModifiedWhenTheFocusLeaves) {
  QWidget window;
  auto* edit = new COnlineEdit(&window);
  auto* other = new COnlineEdit(&window);
  auto parameter = ReadParameter(IntRecord("A", 0, 5, -10, 100, {}));
  edit->SetParameter(parameter.get());
  // An event filter sees the focus leave before the field handles it, so it catches the flag as it
  // stood at that moment. Returning false lets the event go on to the field.
  struct Watch : QObject {
    bool modifiedAtFocusOut = false;
    int focusOuts = 0;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::FocusOut) {
        ++focusOuts;
        modifiedAtFocusOut = static_cast<QLineEdit*>(o)->isModified();
      }
      return false;
    }
  } watch;
  edit->installEventFilter(&watch);
  window.show();
  // Focus events reach widgets of the active window, so setFocus would not produce them without
  // this.
  QApplication::setActiveWindow(&window);
  edit->setFocus();
  // SetText clears the flag, so a flag found set later can come from the arrow key alone.
  edit->SetText("50");
  QTest::keyClick(edit, Qt::Key_Up);
  other->setFocus();
  // The count proves that the filter ran, and ran once; without it a false flag could mean that no
  // focus event came.
  EXPECT_EQ(watch.focusOuts, 1);
  EXPECT_TRUE(watch.modifiedAtFocusOut);
  EXPECT_EQ(edit->text(), "55");
}

}  // namespace

namespace {

// What is attached to the field: nothing, a plain integer, a double or an indexed integer
// register.
enum class Attached { kNone, kInteger, kDouble, kRegister };

struct LeaveCase {
  const char* legend;
  Attached attached;
  const char* typed;  // nullptr: the field is left as the program set it
  const char* shown;
};

void PrintTo(const LeaveCase& c, std::ostream* out) { *out << c.legend; }

class OnlineEditLeave : public ::testing::TestWithParam<LeaveCase> {};

// Only an integer parameter's field is shown as its whole number, and it stays
// modified for the page that reads it next.
TEST_P(OnlineEditLeave, ShowsAnIntegerFieldAsItsWholeNumber) {
  const LeaveCase& c = GetParam();
  // For kNone this stays null, and SetParameter is given the null pointer.
  std::unique_ptr<CParameter> parameter;
  if (c.attached == Attached::kInteger) parameter = ReadParameter(IntRecord("VM", 0, 5, -10, 100, {}));
  if (c.attached == Attached::kDouble) parameter = ReadParameter(DoubleRecord("KP", 0.0, 1.0, 0.0, 10.0, {}));
  if (c.attached == Attached::kRegister) {
    parameter = ReadParameter(commandlist_bytes::IndexedIntRecord("R", "Register", 1, {1, 2}, {}));
  }
  QWidget window;
  auto* edit = new COnlineEdit(&window);
  auto* other = new QLineEdit(&window);
  edit->SetParameter(parameter.get());
  bool modifiedWhenLeft = false;
  QString textWhenLeft;
  // A page reads the field on this signal, so text and flag are recorded inside it; looking after
  // the focus change would not show whether the whole number was already there.
  QObject::connect(edit, &QLineEdit::editingFinished, [&] {
    modifiedWhenLeft = edit->isModified();
    textWhenLeft = edit->text();
  });
  window.show();
  QApplication::setActiveWindow(&window);
  edit->setFocus();
  edit->setText("4.5");
  edit->setModified(false);
  if (c.typed != nullptr) {
    // With everything selected, the first key replaces 4.5, and a single backspace empties the
    // field.
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromLatin1(c.typed));
  }
  other->setFocus();
  EXPECT_EQ(edit->text().toStdString(), c.shown);
  // A row without typing has made no user change, so no claim is made about the signal.
  if (c.typed != nullptr) {
    EXPECT_TRUE(modifiedWhenLeft);
    EXPECT_EQ(textWhenLeft.toStdString(), c.shown) << "read after it was shown";
  }
}

// Typing -1a2.3.4b9 leaves -12.349 once the letters and the second point are gone, and leaving the
// field cuts it to -12. The 4.5 set by the program stays even with an integer attached, since the
// user did not change it.
INSTANTIATE_TEST_SUITE_P(
    Leaving, OnlineEditLeave,
    ::testing::Values(LeaveCase{"an integer drops its decimals", Attached::kInteger, "-1a2.3.4b9", "-12"},
                      LeaveCase{"an integer field left unchanged stays", Attached::kInteger, nullptr, "4.5"},
                      LeaveCase{"an emptied integer field is nought", Attached::kInteger, "\b", "0"},
                      LeaveCase{"a double keeps its decimals", Attached::kDouble, "-1.25", "-1.25"},
                      LeaveCase{"a register field is the page's", Attached::kRegister, "3.5", "3.5"},
                      LeaveCase{"a field without a parameter keeps its text", Attached::kNone, "3.5", "3.5"}),
    Legend<LeaveCase>);

}  // namespace
