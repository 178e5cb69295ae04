#pragma once
#include "machines/CMachine.h"

class CFrameServices;

// Gets every line that no operation waits for and shows it in the
// controller status window.
class CMachineIdle : public CMachine {
public:
  explicit CMachineIdle(CFrameServices* frame);

  void Start() override;
  void OnAnswer(const std::string& answer, const std::string& value) override;
  bool OnPartAnswer(const std::string& line) override;
  void OnTimeout(const std::string& command) override;
  void OnError(int code, const std::string& answerLine, const std::string& command) override;
  void OnWarning(int code, const std::string& answerLine, const std::string& command) override;
  void OnBinaryData(std::vector<std::uint8_t> data) override;

private:
  CFrameServices* frame_;
};
