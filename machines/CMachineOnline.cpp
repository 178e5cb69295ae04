/*
 * Links a terminal to the controller: Send passes typed lines on, and output comes back through
 * pending_, which gathers lines so that the terminal is not updated for each one. state_ is 1
 * while PROGRAM holds the bus lock and 2 when the lock is to go with the next complete answer,
 * after EXIT or a refused program mode.
 */
#include "machines/CMachineOnline.h"

#include "link/CControllerBus.h"
#include "machines/ITerminal.h"
#include "machines/MachineText.h"
#include "platform/IClock.h"

using machinetext::EqualsNoCase;
using machinetext::ReplaceAll;

namespace {

std::uint64_t Now() { return platform::Clock().TickMs(); }

bool IsNotProgramable(const std::string& text) { return EqualsNoCase(text, "Not a programable version!\r"); }

std::string WithCrLf(const std::string& text) { return ReplaceAll(text, "\r", "\r\n"); }

}  // namespace

CMachineOnline::CMachineOnline(CControllerBus* bus, ITerminal* terminal)
    : CMachine(bus, 0), terminal_(terminal), lastFlush_(Now()) {
  SetWantsPartAnswers(true);
}

void CMachineOnline::Start() {
  state_ = 0;
  SetWantsPartAnswers(true);
}

bool CMachineOnline::Send(const std::string& line) {
  // If the lock is not granted the line is still sent, but the state stays as it was.
  if (EqualsNoCase(line, "PROGRAM") && Bus()->Lock(GetAddress(), this)) state_ = 1;
  // The lock is kept until EXIT has been answered, so nobody else gets in between.
  if (EqualsNoCase(line, "EXIT") && state_ == 1) state_ = 2;
  if (Bus()->SendCommand(GetAddress(), line, this)) return true;
  // A refused line ends program mode, as no answer will come to release the lock.
  ReleaseLock();
  return false;
}

void CMachineOnline::ReleaseLock() {
  state_ = 0;
  Bus()->Unlock(GetAddress(), this);
}

void CMachineOnline::OnAnswer(const std::string& answer, const std::string&) {
  std::string text = pending_ + answer;
  pending_.clear();
  if (IsNotProgramable(text)) state_ = 2;
  // Held lines already have their line feeds. All are taken out and put back once, so "a\r\n" held
  // and "b\r" new become "a\r\nb\r\n", not a doubled feed.
  if (terminal_) terminal_->AppendText(WithCrLf(machinetext::Without(text, "\n")), true);
  if (state_ == 2) ReleaseLock();
}

void CMachineOnline::AddOutput(const std::string& line) {
  pending_ += WithCrLf(line);
  const std::uint64_t now = Now();
  // No timer flushes the rest: held text waits for the next line, the complete answer or a
  // timeout. After a long enough pause a line is shown at once.
  if (now - lastFlush_ < kBatchMs) return;
  lastFlush_ = now;
  FlushPending();
}

void CMachineOnline::FlushPending() {
  if (pending_.empty()) return;
  if (terminal_) terminal_->AppendText(pending_, false);
  pending_.clear();
}

bool CMachineOnline::OnPartAnswer(const std::string& line) {
  AddOutput(line);
  return false;
}

void CMachineOnline::OnError(int code, const std::string& answerLine, const std::string& command) {
  CMachine::OnError(code, answerLine, command);
  AddOutput(answerLine);
  // The link hands this refusal of program mode over as an error line, so no
  // complete answer follows it.
  if (IsNotProgramable(answerLine)) ReleaseLock();
}

void CMachineOnline::OnWarning(int code, const std::string& answerLine, const std::string& command) {
  CMachine::OnWarning(code, answerLine, command);
  AddOutput(answerLine);
}

void CMachineOnline::OnTimeout(const std::string&) {
  // Whatever came before the silence is shown ahead of the notice.
  FlushPending();
  if (!terminal_) return;
  // Collected messages mean that error or warning lines were received, so a line break replaces
  // the timeout notice.
  if (Messages().empty()) {
    terminal_->AppendText(kTimeoutNotice, false);
    return;
  }
  terminal_->AppendText("\r\n", false);
  MessageCollector().clear();
}

void CMachineOnline::OnBinaryData(std::vector<std::uint8_t> data) {
  // The sum is not cut to a byte: 255 and 2 give 257.
  unsigned sum = 0;
  for (const std::uint8_t byte : data) sum += byte;
  AddOutput(machinetext::HexRows(data) + " (QV32: CHS=" + std::to_string(sum) + ")\r");
}
