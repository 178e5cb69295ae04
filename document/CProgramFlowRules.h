#pragma once
#include "document/ProgramFlowOptions.h"

// Keeps the "Program Flow" values consistent as the user clicks: a power-up
// start needs the program and the registers saved, a reset offers to save
// first. Each click's handler runs after the dialog has read its controls
// back (except Reset, which toggles its own value); questions go through
// platform::Questions().
class CProgramFlowRules {
public:
  explicit CProgramFlowRules(ProgramFlowOptions& options) : options_(options) {}

  void OnOpen();
  // The ten boxes are editable only while the program-sent dialogs are off.
  bool BoxesEnabled() const { return !options_.DialogsOn(); }
  void OnResetClicked();
  void OnProgramClicked();
  void OnUserRegistersSaveClicked();
  void OnRunAtPowerUpClicked();
  void OnOk();

private:
  void Set(ProgramFlowOptions::Index index, bool on) { options_.values[index] = on ? 1 : 0; }
  void ClearPowerUpWithout(ProgramFlowOptions::Index saved);
  void OfferSaveBeforeReset();
  void SaveProgramAndRegisters() {
    Set(ProgramFlowOptions::kSaveProgram, true);
    Set(ProgramFlowOptions::kSaveUserRegisters, true);
  }

  ProgramFlowOptions& options_;
};
