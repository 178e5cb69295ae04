#pragma once
#include "machines/CMachine.h"

class CControllerLineView;

// Halts the program and shows in the editor where it stopped.
class CMachineHalt : public CMachine {
public:
  CMachineHalt(CControllerBus* bus, std::uint8_t address, CControllerLineView* view);

  void Start() override;
  // The view closes: the halted line is not shown.
  void DetachView() { view_ = nullptr; }
  void OnAnswer(const std::string& answer, const std::string& value) override;
  bool OnPartAnswer(const std::string&) override;
  void OnTimeout(const std::string& command) override;

private:
  void End(const std::string& message);

  int state_ = 0;
  CControllerLineView* view_;
};
