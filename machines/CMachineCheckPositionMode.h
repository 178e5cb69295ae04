#pragma once
#include <memory>

#include "machines/CMachine.h"

// Puts the controller in position mode, asking the user first, and then
// starts the operation it wraps; otherwise deletes it.
class CMachineCheckPositionMode : public CMachine {
public:
  CMachineCheckPositionMode(CControllerBus* bus, std::uint8_t address, CMachine* wrapped);
  ~CMachineCheckPositionMode() override;

  void Start() override;
  void OnAnswer(const std::string& answer, const std::string& value) override;
  bool OnPartAnswer(const std::string&) override { return true; }
  void OnTimeout(const std::string& command) override;

private:
  void StartWrapped();

  int state_ = 0;
  CMachine* wrapped_;  // owned until started
};
