#pragma once
#include <cstdint>

#include "machines/CMachine.h"

class IPollList;

// Sends the poll list's commands one after the other, round after round,
// and writes each answer into the list. Made idle with its window, which
// owns it and ends it with Abort.
class CMachinePoll : public CMachine {
public:
  static constexpr std::uint64_t kPauseMs = 200;

  CMachinePoll(CControllerBus* bus, std::uint8_t address, IPollList* window);

  void Start() override;
  void StopAfterAnswer() { stopRequested_ = true; }
  void OnAbort() override;
  void OnAnswer(const std::string& answer, const std::string& value) override;
  bool OnPartAnswer(const std::string&) override { return false; }
  void OnTimeout(const std::string& command) override;
  void OnTick() override;
  // Only the pause between two commands waits on the clock.
  bool NeedsTick() const override { return state_ == 2; }
  // The row shows whatever the controller gave, under whatever name.
  AnswerReading ReadsAnswers() const override { return AnswerReading::kAsGiven; }

  bool IsIdle() const { return idle_; }

private:
  void SendCurrent();
  void TakeAnswer(std::string answer, std::string value);
  std::string ShownText(const std::string& answer, const std::string& value) const;
  std::string FirstItem() const;
  void StopPolling();

  int state_ = 0;  // 0 send, 1 awaiting the answer, 2 pausing
  bool aborted_ = false;
  std::string current_;
  IPollList* window_;
  bool stopRequested_ = false;
  bool idle_ = true;
  bool pauseBetween_ = false;
  std::uint64_t pauseStart_ = 0;
};
