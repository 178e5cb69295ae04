#pragma once
#include "machines/CMachine.h"

class ITQx3xMainPage;

// Reads the firmware text ("VE") of a TQx3x controller for its main page.
class CMachineTQx3xGetFirmWare : public CMachine {
public:
  CMachineTQx3xGetFirmWare(CControllerBus* bus, std::uint8_t address, ITQx3xMainPage* page);

  void Start() override;
  void OnAnswer(const std::string& answer, const std::string& value) override;
  bool OnPartAnswer(const std::string&) override { return false; }
  void OnTimeout(const std::string& command) override;
  void OnAbort() override { aborted_ = true; }

private:
  int state_ = 0;
  bool aborted_ = false;
  ITQx3xMainPage* page_;
};
