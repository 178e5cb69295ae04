#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "link/AnswerReading.h"

// The side of an operation that the controllers call back: answers,
// error and warning replies, time-outs and binary blocks.
class CRequester {
public:
  virtual ~CRequester() = default;
  virtual void OnReceiveProgress(unsigned bytesRemaining) = 0;
  virtual void OnAnswer(const std::string& answer, const std::string& value) = 0;
  virtual bool OnPartAnswer(const std::string& line) = 0;
  virtual void OnTimeout(const std::string& command) = 0;
  // The deadline passed after a line came that QV could not take as the answer.
  virtual void OnUnreadAnswer(const std::string& command, const std::string&) { OnTimeout(command); }
  virtual void OnBinaryData(std::vector<std::uint8_t> data) = 0;
  virtual void OnError(int code, const std::string& answerLine, const std::string& command) = 0;
  virtual void OnWarning(int code, const std::string& answerLine, const std::string& command) = 0;
  virtual bool WantsPartAnswers() const = 0;
  virtual AnswerReading ReadsAnswers() const { return AnswerReading::kByName; }
};
