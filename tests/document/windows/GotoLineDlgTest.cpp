/*
 * Checks which typed line numbers a small dialog accepts and what it leaves in its public number
 * field. Each test sets or reads m_nLine, types into the edit and clicks a button, then looks at
 * visibility, result code and number together. A refused entry must leave the dialog open and the
 * number untouched.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <QLineEdit>
#include <QPushButton>

#include "document/windows/CGotoLineDlg.h"
#include "tests/support/ScriptedQuestions.h"

namespace {

// Compared in full with the message shown, so a change of wording or limits in the dialog must be
// repeated here.
constexpr const char* kRange = "Please enter an integer between 0 and 1000000.";

struct LineCase {
  const char* legend;
  const char* typed;
  bool accepted;
  int line;  // m_nLine afterwards
};

void PrintTo(const LineCase& c, std::ostream* out) { *out << c.legend; }

class GotoLineNumber : public ::testing::TestWithParam<LineCase> {};

TEST_P(GotoLineNumber, IsTakenOnlyInRange) {
  const LineCase& c = GetParam();
  testing_support::ScriptedQuestions questions;
  CGotoLineDlg dialog;
  // No case types 7, so finding it afterwards proves that a refused entry did not write to the
  // field.
  dialog.m_nLine = 7;
  dialog.show();
  dialog.findChild<QLineEdit*>("id1374")->setText(c.typed);
  dialog.findChild<QPushButton*>("IDOK")->click();
  EXPECT_EQ(dialog.isVisible(), !c.accepted);
  // A refused dialog is still open, and its result is still the initial value, which equals
  // QDialog::Rejected.
  EXPECT_EQ(dialog.result(), c.accepted ? QDialog::Accepted : QDialog::Rejected);
  EXPECT_EQ(dialog.m_nLine, c.line);
  const std::vector<std::string> expected = c.accepted ? std::vector<std::string>{} : std::vector<std::string>{kRange};
  EXPECT_EQ(questions.Texts(), expected);
}

// Both limits are inclusive: 1000000 passes and 1000001 does not. "99999999999" does not fit a
// 32-bit int and must be refused, not wrapped into range. Surrounding spaces are ignored, but the
// rest must be a number throughout, so "12a" fails.
INSTANTIATE_TEST_SUITE_P(CGotoLineDlg, GotoLineNumber,
                         ::testing::Values(LineCase{"Zero", "0", true, 0},
                                           LineCase{"Highest", "1000000", true, 1000000},
                                           LineCase{"SpacesAround", " 12 ", true, 12},
                                           LineCase{"BelowZero", "-1", false, 7},
                                           LineCase{"AboveHighest", "1000001", false, 7},
                                           LineCase{"BeyondInt", "99999999999", false, 7},
                                           LineCase{"NotANumber", "12a", false, 7},
                                           LineCase{"Empty", "", false, 7}),
                         [](const auto& info) { return std::string(info.param.legend); });

TEST(CGotoLineDlg, ShowsItsNumberAndKeepsItOnCancel) {
  CGotoLineDlg dialog;
  EXPECT_EQ(dialog.m_nLine, 0);
  EXPECT_EQ(dialog.windowTitle(), "Goto line");
  // Set before show(), after which the edit must already display it. The 5 typed later is dropped
  // by the cancel.
  dialog.m_nLine = 42;
  dialog.show();
  auto* edit = dialog.findChild<QLineEdit*>("id1374");
  EXPECT_EQ(edit->text(), "42");
  edit->setText("5");
  dialog.findChild<QPushButton*>("IDCANCEL")->click();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(dialog.m_nLine, 42);
}

TEST(CGotoLineDlg, ARefusedNumberCanBeCorrected) {
  testing_support::ScriptedQuestions questions;
  CGotoLineDlg dialog;
  dialog.show();
  auto* edit = dialog.findChild<QLineEdit*>("id1374");
  edit->setText("1000001");
  dialog.findChild<QPushButton*>("IDOK")->click();
  // ASSERT, because the second attempt only makes sense while the dialog is still open after the
  // refusal.
  ASSERT_TRUE(dialog.isVisible());
  edit->setText("3");
  dialog.findChild<QPushButton*>("IDOK")->click();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.m_nLine, 3);
}

}  // namespace
