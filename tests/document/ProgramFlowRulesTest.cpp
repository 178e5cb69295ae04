/*
 * Checks how the options of a program-flow dialog are kept consistent when the dialog opens, a box
 * is clicked or OK is pressed. A table row gives the options before an event, the questions
 * expected with their answers, and the options after it. The rules work on the caller's options by
 * reference, so the test reads the result from the object it passed in. Apart from the reset box,
 * which the rules toggle themselves, the values before an event already contain the click.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/CProgramFlowRules.h"
#include "tests/document/FlowOptionsText.h"
#include "tests/support/ScriptedQuestions.h"

namespace {

using Index = ProgramFlowOptions::Index;
using platform::Answer;

using flowtest::Names;
using flowtest::With;

struct Scripted {
  // A fragment of the question, long enough to tell the four questions apart.
  const char* textPart;
  Answer answer;
};

const char* const kReset = "will not be saved before reset";
const char* const kBoth = "save program and registers ?";
const char* const kProgram = "Do you want to save program ?";
const char* const kRegisters = "Do you want to save registers ?";

// Each click follows the values the dialog has read back (Reset toggles its own).
TEST(ProgramFlowRules, KeepTheValuesConsistent) {
  struct Case {
    const char* legend;
    // A pointer to member lets one loop drive the handlers of different events.
    void (CProgramFlowRules::*event)();
    ProgramFlowOptions before;
    std::vector<Scripted> answers;
    ProgramFlowOptions after;
  };
  using R = CProgramFlowRules;
  // The rows fix three ties. A start at power-up needs the setup saved: opening and ticking it add
  // that save, and OK without it drops the start. Unticking the program or the user registers also
  // drops the start, and a Yes to the reset question brings the saves back but not the start.
  // Reset asks when one of these two saves is missing, and its Yes sets both. Ticking the start
  // asks for the missing save, with one joint question if both are missing.
  const Case cases[] = {
      {"opening with a power-up start saves the setup", &R::OnOpen, With({Index::kRunAtPowerUp}), {},
       With({Index::kRunAtPowerUp, Index::kSaveSetupAndX})},
      {"opening without a power-up start changes nothing", &R::OnOpen, With({Index::kSaveProgram}), {},
       With({Index::kSaveProgram})},
      {"reset with everything saved asks nothing", &R::OnResetClicked,
       With({Index::kSaveProgram, Index::kSaveUserRegisters}), {},
       With({Index::kReset, Index::kSaveProgram, Index::kSaveUserRegisters})},
      {"reset, Yes saves program and registers", &R::OnResetClicked, With({}), {{kReset, Answer::Yes}},
       With({Index::kReset, Index::kSaveProgram, Index::kSaveUserRegisters})},
      {"reset, No leaves the saves", &R::OnResetClicked, With({Index::kSaveProgram}), {{kReset, Answer::No}},
       With({Index::kReset, Index::kSaveProgram})},
      {"reset cleared asks nothing", &R::OnResetClicked, With({Index::kReset}), {}, With({})},
      {"program unchecked clears the power-up start", &R::OnProgramClicked,
       With({Index::kRunAtPowerUp, Index::kSaveSetupAndX, Index::kSaveUserRegisters}), {},
       With({Index::kSaveSetupAndX, Index::kSaveUserRegisters})},
      {"program unchecked with reset asks, No", &R::OnProgramClicked,
       With({Index::kReset, Index::kRunAtPowerUp, Index::kSaveSetupAndX, Index::kSaveUserRegisters}),
       {{kReset, Answer::No}}, With({Index::kReset, Index::kSaveSetupAndX, Index::kSaveUserRegisters})},
      {"program unchecked with reset asks, Yes saves it again but no power-up", &R::OnProgramClicked,
       With({Index::kReset, Index::kRunAtPowerUp, Index::kSaveUserRegisters}), {{kReset, Answer::Yes}},
       With({Index::kReset, Index::kSaveProgram, Index::kSaveUserRegisters})},
      {"program checked keeps the power-up start", &R::OnProgramClicked,
       With({Index::kRunAtPowerUp, Index::kSaveProgram, Index::kSaveSetupAndX}), {},
       With({Index::kRunAtPowerUp, Index::kSaveProgram, Index::kSaveSetupAndX})},
      {"user registers unchecked clears the power-up start", &R::OnUserRegistersSaveClicked,
       With({Index::kRunAtPowerUp, Index::kSaveProgram, Index::kSaveSetupAndX}), {},
       With({Index::kSaveProgram, Index::kSaveSetupAndX})},
      {"user registers unchecked with reset asks", &R::OnUserRegistersSaveClicked,
       With({Index::kReset, Index::kSaveProgram}), {{kReset, Answer::Yes}},
       With({Index::kReset, Index::kSaveProgram, Index::kSaveUserRegisters})},
      {"power-up with both saved asks nothing", &R::OnRunAtPowerUpClicked,
       With({Index::kRunAtPowerUp, Index::kSaveProgram, Index::kSaveUserRegisters}), {},
       With({Index::kRunAtPowerUp, Index::kSaveProgram, Index::kSaveUserRegisters, Index::kSaveSetupAndX})},
      {"power-up with nothing saved, Yes", &R::OnRunAtPowerUpClicked, With({Index::kRunAtPowerUp}),
       {{kBoth, Answer::Yes}},
       With({Index::kRunAtPowerUp, Index::kSaveProgram, Index::kSaveUserRegisters, Index::kSaveSetupAndX})},
      {"power-up with nothing saved, No still saves the setup", &R::OnRunAtPowerUpClicked,
       With({Index::kRunAtPowerUp}), {{kBoth, Answer::No}}, With({Index::kRunAtPowerUp, Index::kSaveSetupAndX})},
      {"power-up without the program saved", &R::OnRunAtPowerUpClicked,
       With({Index::kRunAtPowerUp, Index::kSaveUserRegisters}), {{kProgram, Answer::Yes}},
       With({Index::kRunAtPowerUp, Index::kSaveProgram, Index::kSaveUserRegisters, Index::kSaveSetupAndX})},
      {"power-up without the registers saved, No", &R::OnRunAtPowerUpClicked,
       With({Index::kRunAtPowerUp, Index::kSaveProgram}), {{kRegisters, Answer::No}},
       With({Index::kRunAtPowerUp, Index::kSaveProgram, Index::kSaveSetupAndX})},
      {"power-up unchecked asks nothing", &R::OnRunAtPowerUpClicked, With({Index::kSaveSetupAndX}), {},
       With({Index::kSaveSetupAndX})},
      {"OK without the setup save clears the power-up start", &R::OnOk,
       With({Index::kRunAtPowerUp, Index::kSaveProgram}), {}, With({Index::kSaveProgram})},
      {"OK with the setup save keeps it", &R::OnOk, With({Index::kRunAtPowerUp, Index::kSaveSetupAndX}), {},
       With({Index::kRunAtPowerUp, Index::kSaveSetupAndX})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.legend);
    // Lives for one row, so an answer left over from a row cannot serve the next; it must stand
    // before the event that asks.
    testing_support::ScriptedQuestions questions;
    for (const Scripted& s : c.answers) questions.Expect(s.textPart, s.answer);
    // The table is const and the rules write to what they are given, so they get a copy.
    ProgramFlowOptions options = c.before;
    CProgramFlowRules rules(options);
    (rules.*c.event)();
    EXPECT_EQ(Names(options), Names(c.after));
  }
}

TEST(ProgramFlowRules, TheBoxesAreEditableOnlyWithTheDialogsOff) {
  ProgramFlowOptions options;
  CProgramFlowRules rules(options);
  EXPECT_FALSE(rules.BoxesEnabled()) << "every start has the dialogs on";
  // The rules see this change without being told, because they refer to the same options object:
  // the answer is worked out at the call, not at construction.
  options.values[Index::kDialogs] = 0;
  EXPECT_TRUE(rules.BoxesEnabled());
}

}  // namespace
