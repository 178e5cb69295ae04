#pragma once
#include "machines/CMachine.h"

class ITQx3xErrorsPage;

// Reads the current errors ("EST") and the error history ("ESTG") of a
// TQx3x controller for its errors page.
class CMachineTQx3xGetErrors : public CMachine {
public:
  CMachineTQx3xGetErrors(CControllerBus* bus, std::uint8_t address, ITQx3xErrorsPage* page);

  void Start() override;
  void OnAnswer(const std::string& answer, const std::string& value) override;
  bool OnPartAnswer(const std::string&) override { return false; }
  void OnTimeout(const std::string& command) override;
  void OnError(int code, const std::string& answerLine, const std::string& command) override;
  void OnWarning(int code, const std::string& answerLine, const std::string& command) override;
  void OnAbort() override { aborted_ = true; }

private:
  void Send(const std::string& command);

  ITQx3xErrorsPage* page_;
  int state_ = 0;
  std::string errorText_;
  std::string currentText_;
  bool aborted_ = false;
};
