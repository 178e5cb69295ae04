#pragma once
#include "machines/CMachine.h"

class CControllerLineView;

// Follows the executing program line in the editor, asking every 200 ms.
// Lives as long as its view; stopped while it does not run.
class CMachineTrace : public CMachine {
public:
  CMachineTrace(CControllerBus* bus, std::uint8_t address, CControllerLineView* view);

  void Start() override;
  void OnAnswer(const std::string& answer, const std::string& value) override;
  bool OnPartAnswer(const std::string&) override;
  void OnTimeout(const std::string& command) override;
  void OnTick() override;
  void OnAbort() override { stopRequested_ = true; }
  // Every open program keeps one; only a running one needs the pump.
  bool NeedsTick() const override { return !IsStopped(); }

private:
  void AskLine();
  void ShowCollected(const char* heading);

  int state_ = 0;
  CControllerLineView* view_;
  bool stopRequested_ = false;
  std::uint64_t lastQuery_;
};
