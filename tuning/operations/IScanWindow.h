#pragma once
#include "tuning/ProfileBlock.h"

class CMachineProfile;

// What the profile operation needs of the profile window. The window
// implements it; tests record the calls.
class IScanWindow {
public:
  virtual ~IScanWindow() = default;
  virtual void SetOperation(CMachineProfile* operation) = 0;
  // Title, capture controls and the move boxes' read-only state.
  virtual void SetOnlineMode(bool online) = 0;
  virtual void EnableCommands(bool enable) = 0;
  virtual void ShowActualPosition(int position) = 0;
  // The window keeps its own copy and converts it to display units.
  virtual void ReceiveBlock(const ProfileBlock& block) = 0;
  virtual void ShowMoveSettings(double sampleTime, int ac, int vm, double load) = 0;
  // The sample-time box, read as a number.
  virtual float GetSampleTime() = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual void SetBusy(bool appStarting) = 0;
  virtual void ClearBusy(bool appStarting) = 0;
};
