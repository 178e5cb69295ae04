#pragma once
#include <cstdint>

// The motor setup wizard's sheet as its operation reaches it.
class IMotorSetupWizardSheet {
public:
  virtual ~IMotorSetupWizardSheet() = default;
  // A test pass needed no correction: tell the user, then run the
  // operation's current-filter step.
  virtual void StartCurrentFilterStep() = 0;
  // The motor test gave up: the basics page again, the busy cursor gone.
  virtual void BackToBasics() = 0;
  virtual void OpenAutoTuning(std::uint8_t address) = 0;
  virtual void CloseWizard() = 0;
};
