/*
 * Checks how a dialog of option boxes keeps its choices consistent while the user clicks. Options
 * go in through SetOptions, clicks change the boxes and may raise questions answered from a
 * script, and the outcome is read with Options after the dialog closes. The table test covers the
 * rules that tie boxes together, and the other two cover greying and the state of a dialog that
 * was given no options.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

#include "document/windows/CProgFlowDlg.h"
#include "tests/document/FlowOptionsText.h"
#include "tests/support/ScriptedQuestions.h"

namespace {

using Index = ProgramFlowOptions::Index;
using platform::Answer;

// The ten boxes by the value they show.
const std::pair<Index, const char*> kBoxes[] = {
    {Index::kOnlineEditor, "id1369"},   {Index::kReset, "id32858"},          {Index::kRunNow, "id1368"},
    {Index::kSaveProgram, "id1366"},    {Index::kSendXRegisters, "id1364"},  {Index::kSendSetup, "id1363"},
    {Index::kSaveSetupAndX, "id1365"},  {Index::kRunAtPowerUp, "id1370"},    {Index::kSaveUserRegisters, "id1372"},
    {Index::kSendUserRegisters, "id1371"}};

using flowtest::Names;
using flowtest::With;

// Looks up QAbstractButton, so one helper serves check boxes, radio buttons and push buttons.
// ASSERT leaves only this helper, not the calling test.
void Click(QDialog& dialog, const char* name) {
  auto* button = dialog.findChild<QAbstractButton*>(name);
  ASSERT_NE(button, nullptr) << name;
  // A stretched box answers only over its indicator and text: click as the mouse would there.
  button->click();
}

// One expected question, recognised by a part of its text, and the answer to give it.
struct Scripted {
  const char* textPart;
  Answer answer;
};

// Clicks toggle boxes, so naming a box that is already checked clears it, and naming it twice
// restores it.
TEST(CProgFlowDlg, ClicksKeepTheOptionsConsistent) {
  struct Case {
    const char* legend;
    ProgramFlowOptions given;
    std::vector<const char*> clicks;
    std::vector<Scripted> answers;
    const char* end;  // IDOK or IDCANCEL
    ProgramFlowOptions result;
  };
  // Two rules account for most results. A power-up start brings the setup save with it, whatever
  // the answer to its warning, and clearing that save drops the start on OK. The warning names
  // only what is still unsaved: with the program already saved it asks "save registers ?", and Yes
  // adds kSaveUserRegisters. Unchecking the program under a power-up start also drops the start
  // but keeps the setup save, and with reset checked it then asks the reset question.
  const Case cases[] = {
      {"opening with a power-up start checks the setup save", With({Index::kRunAtPowerUp}), {}, {}, "IDOK",
       With({Index::kRunAtPowerUp, Index::kSaveSetupAndX})},
      {"power-up with program and registers saved asks nothing",
       With({Index::kSaveProgram, Index::kSaveUserRegisters}), {"id1370"}, {}, "IDOK",
       With({Index::kSaveProgram, Index::kSaveUserRegisters, Index::kRunAtPowerUp, Index::kSaveSetupAndX})},
      {"power-up warning answered No", With({}), {"id1370"}, {{"save program and registers ?", Answer::No}}, "IDOK",
       With({Index::kRunAtPowerUp, Index::kSaveSetupAndX})},
      {"power-up warning answered Yes", With({Index::kSaveProgram}), {"id1370"},
       {{"save registers ?", Answer::Yes}}, "IDOK",
       With({Index::kSaveProgram, Index::kSaveUserRegisters, Index::kRunAtPowerUp, Index::kSaveSetupAndX})},
      {"OK with the setup save cleared clears the power-up start",
       With({Index::kSaveProgram, Index::kSaveUserRegisters, Index::kRunAtPowerUp, Index::kSaveSetupAndX}),
       {"id1365"}, {}, "IDOK", With({Index::kSaveProgram, Index::kSaveUserRegisters})},
      {"program unchecked under a power-up start, then the reset question",
       With({Index::kReset, Index::kSaveProgram, Index::kSaveUserRegisters, Index::kRunAtPowerUp,
             Index::kSaveSetupAndX}),
       {"id1366"}, {{"will not be saved before reset", Answer::No}}, "IDOK",
       With({Index::kReset, Index::kSaveUserRegisters, Index::kSaveSetupAndX})},
      {"reset checked, Yes saves program and registers", With({}), {"id32858"},
       {{"will not be saved before reset", Answer::Yes}}, "IDOK",
       With({Index::kReset, Index::kSaveProgram, Index::kSaveUserRegisters})},
      {"reset checked then cleared", With({Index::kSaveProgram, Index::kSaveUserRegisters}),
       {"id32858", "id32858"}, {}, "IDOK", With({Index::kSaveProgram, Index::kSaveUserRegisters})},
      {"plain boxes are read back", With({Index::kSendSetup}), {"id1363", "id1364", "id1371", "id1368", "id1369"},
       {}, "IDOK",
       With({Index::kSendXRegisters, Index::kSendUserRegisters, Index::kRunNow, Index::kOnlineEditor})},
      {"Enable keeps the values", With({Index::kSaveProgram}), {"id1435"}, {}, "IDOK",
       With({Index::kSaveProgram, Index::kDialogs})},
      {"Continue discards every change", With({Index::kSendSetup}),
       {"id1363", "id1366", "id1372", "id1435"}, {}, "IDCANCEL", With({Index::kSendSetup})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.legend);
    // Questions and dialog are new for each case, so no answer or option carries over to the next.
    testing_support::ScriptedQuestions questions;
    // Answers are queued before any click, because a click can raise its question at once.
    for (const Scripted& s : c.answers) questions.Expect(s.textPart, s.answer);
    CProgFlowDlg dialog;
    dialog.SetOptions(c.given);
    dialog.show();
    for (const char* click : c.clicks) Click(dialog, click);
    Click(dialog, c.end);
    EXPECT_FALSE(dialog.isVisible());
    // The std::string makes this a comparison of contents rather than of pointers.
    EXPECT_EQ(dialog.result(), c.end == std::string("IDOK") ? QDialog::Accepted : QDialog::Rejected);
    // Options is read after closing: OK gives the edited set, while IDCANCEL gives back the set
    // passed to SetOptions.
    EXPECT_EQ(Names(dialog.Options()), Names(c.result));
  }
}

TEST(CProgFlowDlg, WithTheDialogsOnTheBoxesAreGreyedButShowTheirValues) {
  CProgFlowDlg dialog;
  // kDialogs is not in this set, so the dialog opens with id1434 checked and the boxes enabled.
  dialog.SetOptions(With({Index::kSaveProgram, Index::kReset}));
  dialog.show();
  auto* disable = dialog.findChild<QRadioButton*>("id1434");
  auto* enable = dialog.findChild<QRadioButton*>("id1435");
  EXPECT_TRUE(disable->isChecked());
  Click(dialog, "id1435");
  EXPECT_TRUE(enable->isChecked());
  EXPECT_FALSE(disable->isChecked());
  for (const auto& [index, name] : kBoxes) {
    auto* box = dialog.findChild<QCheckBox*>(name);
    ASSERT_NE(box, nullptr) << name;
    EXPECT_FALSE(box->isEnabled()) << name;
    // Greying must not alter a value: just the two options given at the start stay checked.
    EXPECT_EQ(box->isChecked(), index == Index::kSaveProgram || index == Index::kReset) << name;
  }
  Click(dialog, "id1434");
  for (const auto& [index, name] : kBoxes) EXPECT_TRUE(dialog.findChild<QCheckBox*>(name)->isEnabled()) << name;
}

// SetOptions is not called here, so this pins the initial state: kDialogs alone, shown as id1435
// checked.
TEST(CProgFlowDlg, EveryStartShowsOnlyTheDialogsOn) {
  CProgFlowDlg dialog;
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), "Program Flow");
  EXPECT_TRUE(dialog.findChild<QRadioButton*>("id1435")->isChecked());
  EXPECT_EQ(Names(dialog.Options()), Names(With({Index::kDialogs})));
  EXPECT_EQ(dialog.findChild<QPushButton*>("IDCANCEL")->text(), "Continue (No Action)");
}

}  // namespace
