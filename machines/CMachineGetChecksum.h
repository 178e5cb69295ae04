#pragma once
#include "machines/CMachine.h"

// Reads the controller's checksums and shows them in one message. A
// refusal, an error reply or silence ends it without a word.
class CMachineGetChecksum : public CMachine {
public:
  CMachineGetChecksum(CControllerBus* bus, std::uint8_t address);

  void Start() override;
  void OnAnswer(const std::string& answer, const std::string& value) override;
  bool OnPartAnswer(const std::string&) override { return false; }
  void OnTimeout(const std::string& command) override;
  void OnError(int code, const std::string& answerLine, const std::string& command) override;
  void OnWarning(int code, const std::string& answerLine, const std::string& command) override;

private:
  int state_ = 0;  // even: send the next command; odd: its answer
  std::string report_;
};
