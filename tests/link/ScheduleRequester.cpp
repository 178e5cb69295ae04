/*
 * Keeps what one command's requester hears, beside the events the base class records. The first
 * ending, answer or time-out, fixes the time and the answer kept; later ones are just counted, so
 * that a second ending can be noticed.
 */
#include "tests/link/ScheduleRequester.h"

#include "platform/IClock.h"

namespace linktest {

void ScheduleRequester::OnAnswer(const std::string& answer, const std::string& value) {
  RecordingRequester::OnAnswer(answer, value);
  // Must come before Ended, which raises the count.
  if (endings_ == 0) {
    answered_ = true;
    answer_ = answer;
    value_ = value;
  }
  Ended();
}

void ScheduleRequester::OnTimeout(const std::string& command) {
  RecordingRequester::OnTimeout(command);
  Ended();
}

void ScheduleRequester::OnBinaryData(std::vector<std::uint8_t> data) {
  RecordingRequester::OnBinaryData(data);
  // Blocks may come in pieces, so they are joined in order.
  block_.insert(block_.end(), data.begin(), data.end());
}

void ScheduleRequester::OnError(int code, const std::string& line, const std::string& command) {
  RecordingRequester::OnError(code, line, command);
  if (error_.empty()) error_ = line;
}

void ScheduleRequester::Ended() {
  if (endings_++ == 0) endedAt_ = platform::Clock().TickMs();
}

}  // namespace linktest
