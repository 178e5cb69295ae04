/*
 * Passes lines nobody waits for to the frame's output and writes them to the communication log.
 * Errors and warnings take the same way as plain answers, with their code dropped. It does not
 * delete itself in any callback, so it can serve line after line.
 */
#include "machines/CMachineIdle.h"

#include <cstdio>

#include "link/CCommLog.h"
#include "link/CFrameServices.h"
#include "machines/MachineText.h"
#include "platform/IQuestions.h"

namespace {

std::string CrToCrLf(const std::string& text) {
  std::string out;
  for (const char c : text) {
    out += c;
    if (c == '\r') out += '\n';
  }
  return out;
}

}  // namespace

// It belongs to no bus and no controller, so the code here must not use Bus().
CMachineIdle::CMachineIdle(CFrameServices* frame) : CMachine(nullptr, 0), frame_(frame) {}

void CMachineIdle::Start() { SetWantsPartAnswers(false); }

void CMachineIdle::OnAnswer(const std::string& answer, const std::string&) {
  if (frame_) frame_->ShowControllerOutput(answer);
  // Written even when the port could not start the log.
  CCommLog::Append(CCommLog::TimeStamp() + "Passed to MachineIdle: '" + CCommLog::Escape(answer) + "'\r\n");
}

bool CMachineIdle::OnPartAnswer(const std::string& line) {
  platform::ShowMessage(CrToCrLf("Idle PartAnswer: '" + line + "'"));
  return false;
}

void CMachineIdle::OnTimeout(const std::string&) {}

void CMachineIdle::OnError(int, const std::string& answerLine, const std::string&) { OnAnswer(answerLine, ""); }

void CMachineIdle::OnWarning(int, const std::string& answerLine, const std::string&) { OnAnswer(answerLine, ""); }

void CMachineIdle::OnBinaryData(std::vector<std::uint8_t> data) {
  // The closing carriage return ends the row like a text line. Binary data goes to the frame only,
  // not to the log.
  std::string text = machinetext::HexRows(data) + '\r';
  if (frame_) frame_->ShowControllerOutput(text);
}
