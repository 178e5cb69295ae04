#pragma once
#include "machines/CMachine.h"
#include "machines/CParmAnswer.h"

// Is a controller answering at this address? Sends an empty command line
// and reports to a parent operation or to a starter.
class CMachineDetectController : public CMachine {
public:
  CMachineDetectController(CControllerBus* bus, std::uint8_t address, CMachine* parent, bool showMessage);
  CMachineDetectController(CControllerBus* bus, std::uint8_t address, CParmAnswer* starter, bool showMessage);

  void Start() override;
  void OnAnswer(const std::string& answer, const std::string& value) override;
  bool OnPartAnswer(const std::string&) override { return true; }
  void OnTimeout(const std::string& command) override;
  void OnTick() override;

private:
  void SendProbe();
  void Succeed();
  void Fail();

  int state_ = 0;
  CGuarded<CMachine> parent_;  // a parent that ended before the answer hears nothing of it
  CGuarded<CParmAnswer> starter_;
  bool showMessage_;
  bool retryPending_ = false;
};
