#pragma once
#include <cstdint>

#include "machines/CMachine.h"

class ITerminal;

// The terminal's operation: sends typed lines, shows what comes back, and
// holds the controller in program mode from "PROGRAM" to "EXIT". Ready
// once made; its terminal owns it.
class CMachineOnline : public CMachine {
public:
  static constexpr std::uint64_t kBatchMs = 50;
  static constexpr const char* kTimeoutNotice = "(Velantro 32: Timeout waiting for response from controller)\r\n\r\n";

  CMachineOnline(CControllerBus* bus, ITerminal* terminal);

  bool Send(const std::string& line);

  void Start() override;
  void OnAnswer(const std::string& answer, const std::string& value) override;
  bool OnPartAnswer(const std::string& line) override;
  void OnTimeout(const std::string& command) override;
  void OnError(int code, const std::string& answerLine, const std::string& command) override;
  void OnWarning(int code, const std::string& answerLine, const std::string& command) override;
  void OnBinaryData(std::vector<std::uint8_t> data) override;
  // It lives as long as its terminal and acts only on what the line brings.
  bool NeedsTick() const override { return !pending_.empty(); }
  // The terminal shows what came back, whatever it names.
  AnswerReading ReadsAnswers() const override { return AnswerReading::kAsGiven; }

  int ProgramModeState() const { return state_; }

private:
  void AddOutput(const std::string& line);
  void FlushPending();
  void ReleaseLock();

  int state_ = 0;  // 0 normal, 1 holding the lock, 2 releasing after the next answer
  ITerminal* terminal_;
  std::uint64_t lastFlush_;
  std::string pending_;
};
