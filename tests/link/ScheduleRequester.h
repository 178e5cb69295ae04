#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tests/link/LinkTestKit.h"

namespace linktest {

// One step's requester: what it heard, when, and the bytes of its blocks.
class ScheduleRequester : public RecordingRequester {
public:
  explicit ScheduleRequester(AnswerReading answers) { reading = answers; }

  void OnAnswer(const std::string& answer, const std::string& value) override;
  void OnTimeout(const std::string& command) override;
  void OnBinaryData(std::vector<std::uint8_t> data) override;
  void OnError(int code, const std::string& line, const std::string& command) override;

  // The answer or time-out that ended the command; how many came. An error reply leaves
  // the command waiting on: the operation decides whether it ends.
  int Endings() const { return endings_; }
  std::uint64_t EndedAt() const { return endedAt_; }
  // The answer's lines and value, empty unless it was answered.
  const std::string& Answer() const { return answer_; }
  const std::string& Value() const { return value_; }
  bool Answered() const { return answered_; }
  const std::vector<std::uint8_t>& Block() const { return block_; }
  const std::string& Error() const { return error_; }

private:
  void Ended();

  int endings_ = 0;
  std::uint64_t endedAt_ = 0;
  bool answered_ = false;
  std::string answer_;
  std::string value_;
  std::vector<std::uint8_t> block_;
  std::string error_;
};

}  // namespace linktest
