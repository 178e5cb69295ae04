/*
 * Applies the links between the program flow values after a click. The handlers work straight on
 * the caller's ProgramFlowOptions, so values other than the clicked one may differ afterwards. The
 * two save handlers first clear a power-up start that lost its saved part, then offer to save when
 * a reset is on; the power-up handler asks about missing saves itself, and OnOk makes the last
 * check.
 */
#include "document/CProgramFlowRules.h"

#include "platform/IQuestions.h"

namespace {

using Index = ProgramFlowOptions::Index;

bool AskYes(const char* question, platform::Icon icon) {
  return platform::Questions().Ask(question, "Velantro32", platform::Buttons::YesNo, icon) == platform::Answer::Yes;
}

// The power-up warning for what is not saved, or nullptr when both are.
const char* PowerUpWarning(bool programSaved, bool registersSaved) {
  if (!programSaved && !registersSaved)
    return "WARNING! You want to run the program at power up - but your program and registers are not beeing saved "
           "to non volatile memory. Do you want to save program and registers ?";
  if (!programSaved)
    return "WARNING! You want to run the program at power up - but your program is not beeing saved to non volatile "
           "memory. Do you want to save program ?\n\n";
  if (!registersSaved)
    return "WARNING! You want to run the program at power up - but your  registers is not beeing saved to non "
           "volatile memory. Do you want to save registers ?\n\n";
  return nullptr;
}

}  // namespace

void CProgramFlowRules::OnOpen() {
  if (options_.IsSet(Index::kRunAtPowerUp)) Set(Index::kSaveSetupAndX, true);
}

void CProgramFlowRules::OnResetClicked() {
  // The toggle comes first because the offer below reads the new value.
  Set(Index::kReset, !options_.IsSet(Index::kReset));
  OfferSaveBeforeReset();
}

void CProgramFlowRules::OnProgramClicked() {
  // The order counts: with power-up and reset both on, unticking the program clears power-up
  // first; a Yes to the offer then sets both saves, but power-up stays off.
  ClearPowerUpWithout(Index::kSaveProgram);
  OfferSaveBeforeReset();
}

void CProgramFlowRules::OnUserRegistersSaveClicked() {
  ClearPowerUpWithout(Index::kSaveUserRegisters);
  OfferSaveBeforeReset();
}

void CProgramFlowRules::OnRunAtPowerUpClicked() {
  if (!options_.IsSet(Index::kRunAtPowerUp)) return;
  const char* warning =
      PowerUpWarning(options_.IsSet(Index::kSaveProgram), options_.IsSet(Index::kSaveUserRegisters));
  // A No leaves power-up on with the saves as they were.
  if (warning != nullptr && AskYes(warning, platform::Icon::Warning)) SaveProgramAndRegisters();
  // Whatever the answer, the setup is saved along with a power-up start.
  Set(Index::kSaveSetupAndX, true);
}

void CProgramFlowRules::OnOk() {
  // The setup box has no handler of its own here, so a power-up start without it is caught at the
  // end.
  if (!options_.IsSet(Index::kSaveSetupAndX)) Set(Index::kRunAtPowerUp, false);
}

void CProgramFlowRules::ClearPowerUpWithout(Index saved) {
  if (options_.IsSet(Index::kRunAtPowerUp) && !options_.IsSet(saved)) Set(Index::kRunAtPowerUp, false);
}

void CProgramFlowRules::OfferSaveBeforeReset() {
  if (!options_.IsSet(Index::kReset)) return;
  if (options_.IsSet(Index::kSaveProgram) && options_.IsSet(Index::kSaveUserRegisters)) return;
  if (AskYes("Your program and motor setup will not be saved before reset!\n Do you want to save your program and "
             "motor setup before reset?",
             platform::Icon::Question))
    SaveProgramAndRegisters();
}
