/*
 * Carries the command traffic of one controller: commands wait in a queue, one at a time is
 * written through the bus and becomes outstanding, and received lines are judged against it until
 * a line count, an awaited text or the deadline ends it. SendNextShared starts a command,
 * OnLineShared takes its lines, and Complete or OnTimeout reports the outcome to the requester.
 * Requesters are plain pointers that may go away inside a callback, so ForgetMachine clears them
 * here, state is copied or cleared before calling out, and requester_ is compared again
 * afterwards.
 */
#include "link/CController.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <utility>

#include "link/CCommLog.h"
#include "link/CControllerBus.h"
#include "link/CRequester.h"
#include "link/LineText.h"
#include "parameters/CParameters.h"
#include "platform/IClock.h"
#include "platform/IQuestions.h"

namespace {

std::uint64_t Now() { return platform::Clock().TickMs(); }

using linetext::ChecksumDigits;
using linetext::EqualsNoCase;
using linetext::Upper;
using linetext::ValueOf;

// "E17:..." or "W3:...": the letter, digits, and the first colon at 1..4.
bool IsNumberedReply(const std::string& line, char& letter, int& code) {
  if (line.empty() || (line[0] != 'E' && line[0] != 'W')) return false;
  const std::size_t colon = line.find(':');
  if (colon == std::string::npos || colon < 1 || colon > 4) return false;
  letter = line[0];
  code = 0;
  // At most three characters fit between letter and colon. "E17:" has its colon at 3 and gives 17;
  // reading stops at the first non-digit, so "E1x:" gives 1 and "E:" gives 0.
  for (std::size_t i = 1; i < colon && std::isdigit(static_cast<unsigned char>(line[i])); ++i)
    code = code * 10 + (line[i] - '0');
  return true;
}

}  // namespace

CController::CController(std::uint8_t address, bool checksumMode, CControllerBus* bus, CRequester* idle,
                         const std::string& model)
    : address_(address), bus_(bus), checksumMode_(checksumMode), idle_(idle), model_(model) {}

CController::~CController() {
  commandList_.reset();
  // Taken one at a time: an owner that goes away on its first loses the rest through ForgetMachine.
  while (!queue_.empty()) {
    const ControllerCommand next = queue_.front();
    queue_.pop_front();
    if (next.owner) next.owner->OnTimeout(next.command);
  }
  // The outstanding command is told last, with requester_ cleared first so that a call back in
  // finds nobody waiting.
  if (CRequester* waiting = requester_) {
    requester_ = nullptr;
    waiting->OnTimeout(std::string(writtenText_));
  }
  // Takes this driver off the bus's list of detached drivers, which would otherwise keep a
  // dangling pointer.
  if (bus_) bus_->ControllerGone(this);
}

void CController::OnReceiveProgress(int) {}

bool CController::IsTimedOut(std::uint64_t now) {
  // A command whose requester has gone ends at its deadline too, so the
  // line never stays busy waiting for a text nobody will read.
  return deadline_ && now > *deadline_;
}

bool CController::CollectsUntilDeadline() const { return awaitedText_.empty() && replyLines_ == 0; }

bool CController::EndsAnsweredAtDeadline() const {
  // Part answers were handed on as they came; the deadline only closes them.
  return CollectsUntilDeadline() && (partAnswers_ || !collected_.empty());
}

// Ends the outstanding command at its deadline with one of four calls: a line that may have been
// the answer, a plain time-out, an empty answer that closes part answers, or the collected text.
// All that the calls need is copied first, because ClearCurrent wipes part of it and a callback
// may start another command. EndsAnsweredAtDeadline has to be asked before ClearCurrent, which
// empties the awaited text and line count and would make any command look like a collecting one.
void CController::OnTimeout() {
  CRequester* requester = requester_;
  const bool answered = EndsAnsweredAtDeadline();
  const bool parts = partAnswers_;
  const std::string collected = collected_;
  const std::string command = writtenText_;
  const std::string unread = unreadAnswer_;
  ClearCurrent();
  // Lines taken towards an answer that never came whole are nobody's now; the log keeps them.
  if (!answered && !collected.empty() && bus_)
    bus_->Log(CCommLog::TimeStamp() + "Dropped at the time-out: '" + collected + "'");
  if (!requester) return;
  if (!answered && !unread.empty()) {
    requester->OnUnreadAnswer(command, unread);
  } else if (!answered) {
    requester->OnTimeout(command);
  } else if (parts) {
    requester->OnAnswer("", "");
  } else {
    requester->OnAnswer(collected, "");
  }
}

// Leaves collected_, partAnswers_ and the command texts alone: Complete still reads the first two
// after this call.
void CController::ClearCurrent() {
  requester_ = nullptr;
  answerRule_ = AnswerRule::AnyLine();
  deadline_.reset();
  awaitedText_.clear();
  replyLines_ = 0;
  unreadAnswer_.clear();
}

void CController::ForgetMachine(CRequester* machine) {
  if (machine == nullptr) return;
  if (idle_ == machine) idle_ = nullptr;
  if (requester_ == machine) requester_ = nullptr;
  // While the lock is held the pointer stays, since Unlock releases it only for the same pointer.
  // It is compared, not followed.
  if (lockOwner_ == machine && !locked_) lockOwner_ = nullptr;
  queue_.remove_if([machine](const ControllerCommand& c) { return c.owner == machine; });
}

// Takes the commands over without asking the lock, unlike QueueShared.
void CController::AppendQueue(CommandQueue commands) {
  if (commands.empty()) return;
  queue_.splice(queue_.end(), commands);
  if (bus_) bus_->WakeScheduler();
}

// Does not nest: a second Lock by the same machine fails too. A lock taken with nullptr bars every
// real machine.
bool CController::Lock(CRequester* machine) {
  if (locked_) return false;
  locked_ = true;
  lockOwner_ = machine;
  return true;
}

bool CController::Unlock(CRequester* machine) {
  if (!locked_ || lockOwner_ != machine) return false;
  locked_ = false;
  return true;
}

// Even a delay of 0 ms arms the flag, so SendNextShared stays shut until DelayExpired has been
// asked.
void CController::StartDelay(std::uint32_t ms) {
  delayArmed_ = true;
  delayDeadline_ = Now() + ms;
}

// Answers true once for a delay and disarms it, so the caller has to schedule on that answer.
bool CController::DelayExpired() {
  if (!delayArmed_ || Now() < delayDeadline_) return false;
  delayArmed_ = false;
  return true;
}

bool CController::GetChecksumMode() const { return model_ != "Unknown" && checksumMode_; }

std::string CController::BuildCommandText(const std::string& command, const std::string& index,
                                          const std::string& value) const {
  std::string line = WrittenCommandText(command, index, value);
  if (checksumMode_) AppendChecksum(line);
  return line;
}

// Address 3, "PR", "5" and "10" give "3PR5=10"; address 0 writes no prefix, and an empty value no
// equals sign.
std::string CController::WrittenCommandText(const std::string& command, const std::string& index,
                                            const std::string& value) const {
  std::string line = address_ != 0 ? std::to_string(address_) : std::string();
  line += command;
  line += index;
  if (!value.empty()) line += "=" + value;
  return line;
}

void CController::AppendChecksum(std::string& line) { line += ChecksumDigits(line); }

bool CController::QueueIntCommand(const std::string& command, int value, CRequester* owner) {
  return QueueCommand(command, owner, "", std::to_string(value));
}

CommandQueue CController::TakeQueue() {
  CommandQueue all;
  all.swap(queue_);
  return all;
}

std::unique_ptr<CParameters> CController::CopyCommandList() const {
  if (!commandList_) return nullptr;
  return std::make_unique<CParameters>(*commandList_);
}

void CController::SetCommandList(std::unique_ptr<CParameters> list) { commandList_ = std::move(list); }

void CController::CheckDetections() {
  if (bus_) bus_->CheckDetections();
}

bool CController::OnEndOfProgram(const std::string&) { return false; }

void CController::RunPendingActions(const std::string&) {}

// A refusal leaves the queue as it was and calls nobody. On success the wake may put the command
// on the line before this returns.
bool CController::QueueShared(const std::string& command, CRequester* owner, const std::string& index,
                              const std::string& value) {
  if (IsLockedAgainst(owner)) return false;
  queue_.push_back(ControllerCommand{command, index, value, owner});
  if (bus_) bus_->WakeScheduler();
  return true;
}

void CController::BeginCommand(const std::string& text, const std::string& written, const CommandExpectations& expect,
                               CRequester* requester) {
  deadline_ = Now() + expect.deadlineMs;
  rearmMs_ = expect.rearmMs;
  replyLines_ = expect.replyLines;
  // Kept in upper case because OnLineShared searches the upper-cased line for it.
  awaitedText_ = Upper(expect.awaitedText);
  requester_ = requester;
  partAnswers_ = requester_ && requester_->WantsPartAnswers();
  commandText_ = text;
  writtenText_ = written;
  answerRule_ = AnswerRule::AnyLine();
  collected_.clear();
  unreadAnswer_.clear();
}

bool CController::SendNextShared() {
  if (delayArmed_) return false;
  while (!queue_.empty()) {
    ControllerCommand command = std::move(queue_.front());
    CommandExpectations expect;
    // The re-arm time of the command before is the default for this one unless PrepareCommand sets
    // its own.
    expect.rearmMs = rearmMs_;
    if (!PrepareCommand(command, expect)) {
      queue_.pop_front();
      continue;
    }
    queue_.pop_front();
    BeginCommand(BuildCommandText(command.command, command.index, command.value),
                 WrittenCommandText(command.command, command.index, command.value), expect,
                 command.owner ? command.owner : idle_);
    // BeginCommand has already copied the deadline and line count, so what the family changes in
    // expect here reaches the answer rule, the binary count and the delay, not those two. The rule
    // is therefore made after this call.
    BeforeWrite(command, expect);
    answerRule_ = AnswerRule::For(command, expect, requester_ ? requester_->ReadsAnswers() : AnswerReading::kByName,
                                  family_);
    if (bus_) bus_->SendRaw(commandText_ + "\r", "\r", expect.binaryCount);
    AfterWrite(command, commandText_);
    StartDelay(expect.delayMs);
    return true;
  }
  return false;
}

// For "AB83\r" the bytes 41 and 42 hex add up to 83, so the line becomes "AB\r"; "AB84\r" keeps
// its text and gains the mismatch note with '83'. The digits must be upper case. Either way the
// line ends with a CR, even if it came without one.
bool CController::CheckLineChecksum(std::string& line, unsigned startSum) {
  if (line.empty()) return true;
  const bool endsWithCr = line.back() == '\r';
  const std::string body = endsWithCr ? line.substr(0, line.size() - 1) : line;
  // Too short to carry digits: a mismatch over what is there.
  const std::string text = body.size() >= 2 ? body.substr(0, body.size() - 2) : body;
  unsigned sum = startSum;
  for (const char c : text) sum += static_cast<unsigned char>(c);
  char digits[3];
  std::snprintf(digits, sizeof digits, "%02X", sum & 0xFF);
  if (body.size() >= 2 && body.compare(body.size() - 2, 2, digits) == 0) {
    line = text + "\r";
    return true;
  }
  line = body + " (QV32: Checksum Error '" + digits + "')\r";
  return false;
}

void CController::VerifyChecksum(std::string& line) {
  if (checksumMode_) CheckLineChecksum(line);
}

void CController::OnErrorReply() {}

void CController::BeforeWrite(const ControllerCommand&, CommandExpectations&) {}

void CController::AfterWrite(const ControllerCommand&, const std::string&) {}

CRequester* CController::RequesterOrIdle() {
  if (!requester_) requester_ = idle_;
  return requester_;
}

// Error texts and numbered replies go to the operation; true when the
// line was one (it is emptied).
bool CController::HandleErrorLine(std::string& line, CRequester* requester) {
  CRequester* target = Target(requester);
  const bool errorText = line.compare(0, 5, "Error") == 0 || EqualsNoCase(line, "Not a programable version!\r");
  char letter = 0;
  int code = 0;
  const bool numbered = !errorText && IsNumberedReply(line, letter, code);
  if (!errorText && !numbered) return false;
  // Line and command are copied before any call out, as the target may start a command that
  // overwrites writtenText_.
  const std::string original = line;
  const std::string command = writtenText_;
  line.clear();
  OnErrorReply();
  if (!target) {
    platform::ShowMessage("Critical error: No IDLE Machine!!!\r\nContact Author!!!");
  } else if (errorText) {
    target->OnError(4, original, command);
  } else if (letter == 'E') {
    target->OnError(code, original, command);
  } else {
    target->OnWarning(code, original, command);
  }
  return numbered;
}

// Returns true when the outstanding command has ended, which lets the bus send the next. The
// checksum is checked before control codes are turned into letters, since it covers the bytes as
// received.
bool CController::OnLineShared(std::string line) {
  CRequester* requester = requester_;
  VerifyChecksum(line);
  linetext::ControlCodesToLetters(line);

  if (EqualsNoCase(line, "End of program\r")) {
    if (!OnEndOfProgram(line) && idle_) idle_->OnAnswer(line, ValueOf(line));
    return false;
  }

  bool complete = false;
  const bool numbered = HandleErrorLine(line, requester);
  // The reply may have ended the operation that was waiting.
  if (requester && requester_ != requester) requester = nullptr;
  if (!numbered && requester && !answerRule_.IsAnswer(line)) {
    // Left-over output, or a late answer to a command that ended: this one waits on for its own.
    // A line naming nothing may have been its answer: its time-out says so.
    if (!AnswerRule::NamesCommand(line)) unreadAnswer_ = line;
    if (idle_) idle_->OnAnswer(line, ValueOf(line));
    return false;
  }
  if (!numbered) {
    RunPendingActions(line);
    collected_ += line;
    // An awaited text takes precedence over the line count. With a count of 2 the first line
    // leaves 1 and the second completes; empty lines do not count. With neither set, the deadline
    // ends the command.
    if (!awaitedText_.empty()) {
      complete = Upper(line).find(awaitedText_) != std::string::npos;
    } else if (!line.empty() && replyLines_ != 0) {
      complete = --replyLines_ == 0;
    }
    if (!requester) {
      if (!idle_) {
        platform::ShowMessage("IDLE DEAD");
        return true;
      }
      // With no requester left, the idle operation gets this line alone, without what was
      // collected for the one that went away.
      collected_ = line;
      requester = idle_;
      complete = true;
    }
    partAnswers_ = requester->WantsPartAnswers();
  }

  if (!complete) {
    // The new deadline replaces the old one even if that lay later: with 100 ms to re-arm, a line
    // at 300 moves a deadline of 2000 to 400.
    if (deadline_) deadline_ = Now() + rearmMs_;
    if (partAnswers_ && !line.empty() && requester) {
      complete = requester->OnPartAnswer(line);
      if (requester_ != requester) requester = nullptr;  // it went away inside the call
    }
    if (!complete) return false;
  }
  return Complete(line, requester);
}

// The command is cleared before the requester is told, so a follow-up started from the callback is
// not wiped here. With part answers just the closing line is passed, the earlier ones having gone
// out already; otherwise the whole collected text is, as a copy, because BeginCommand empties
// collected_.
bool CController::Complete(const std::string& line, CRequester* requester) {
  ClearCurrent();
  if (refreshStatus_) {
    refreshStatus_ = false;
    if (bus_) bus_->UpdateStatus();
  }
  if (!requester) return true;
  if (partAnswers_ && !line.empty()) {
    requester->OnAnswer(line, ValueOf(line));
  } else if (!collected_.empty()) {
    const std::string collected = collected_;
    requester->OnAnswer(collected, ValueOf(collected));
  }
  return true;
}
