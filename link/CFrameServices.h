#pragma once
#include <string>

// What the link and the operations need of the main window. The window
// implements it; tests record the calls.
class CFrameServices {
public:
  virtual ~CFrameServices() = default;
  virtual bool MainWindowExists() = 0;
  // Dispatches one waiting window message, if any; true when one ran.
  virtual bool PumpOneMessage() = 0;
  virtual bool IsCtrlHeld() = 0;
  virtual void OnControllersChanged() = 0;
  virtual void ShowControllerOutput(const std::string& text) = 0;
  virtual void SetStatusText(const std::string& text) = 0;
  // Something is due on the line (a command queued, an operation started):
  // the pump, resting while nothing was due, runs again.
  virtual void WakePump() {}
};
