/*
 * Plays a controller on a serial line. Hear takes one line, splits off address and checksum, logs
 * the command and returns the reply; what the controller says of its own accord gathers in said_
 * until TakeSaid collects it. Faults set beforehand, such as silence, a stall, an error or
 * chatter, are applied in AnswerWithFailures before the reply is put together. Delays and
 * intervals are measured on platform::Clock.
 */
#include "tests/sim/SimController.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <utility>

#include "platform/IClock.h"
#include "tests/sim/SimChecksum.h"

namespace sim {

namespace {

std::string Numbered(char letter, int code, const std::string& text) {
  return letter + std::to_string(code) + ":" + text;
}

// The bus address in front of a line (up to three digits; 0 when none) and the rest.
std::pair<int, std::string> SplitAddress(const std::string& line) {
  // At most three digits are taken: "12MO=2" gives 12 and "MO=2", and "1234" gives 123 and "4".
  std::size_t digits = 0;
  while (digits < line.size() && digits < 3 && std::isdigit(static_cast<unsigned char>(line[digits]))) {
    ++digits;
  }
  const int address = digits == 0 ? 0 : std::stoi(line.substr(0, digits));
  return {address, line.substr(digits)};
}

}  // namespace

SimController::SimController(int address, LineFormat format, int baud)
    : address_(address), format_(format), baud_(baud) {}

void SimController::Reply(const std::string& command, std::vector<std::string> lines) {
  table_[command] = std::move(lines);
}

// There is one slot for errors, so a later ErrorOnce or ErrorAlways replaces the earlier one.
void SimController::ErrorOnce(int code, const std::string& text) {
  error_ = Failure{Numbered('E', code, text), false};
}

void SimController::ErrorAlways(int code, const std::string& text) {
  error_ = Failure{Numbered('E', code, text), true};
}

void SimController::WarningOnce(int code, const std::string& text) {
  warning_ = Failure{Numbered('W', code, text), false};
}

void SimController::WarningAlways(int code, const std::string& text) {
  warning_ = Failure{Numbered('W', code, text), true};
}

void SimController::WarningOnlyFor(const std::string& command, int code, const std::string& text) {
  warningOnly_[command] = Numbered('W', code, text);
}

void SimController::StallFrom(const std::string& command, std::uint64_t ms) {
  stallFrom_ = command;
  stallMs_ = ms;
}

std::uint64_t SimController::DelayNow() const {
  const std::uint64_t now = platform::Clock().TickMs();
  // The longer of the usual delay and the rest of the stall counts. Stalled until 500 at time 300
  // with a usual delay of 20 gives 200. The comparison keeps the unsigned subtraction from
  // wrapping.
  return std::max(ReplyDelayMs(), stalledUntil_ > now ? stalledUntil_ - now : 0);
}

// Ends the faults but keeps the reply table, the command log, a boot in progress and unasked talk.
void SimController::Heal() {
  silent_ = false;
  silentFrom_.clear();
  stallFrom_.clear();
  stalledUntil_ = 0;
  lateMs_ = 0;
  error_.reset();
  warning_.reset();
  warningOnly_.clear();
  noise_.clear();
  chatterFrom_.clear();
  chatterMs_ = 0;
}

int SimController::Count(const std::string& command) const {
  return static_cast<int>(std::count(commands_.begin(), commands_.end(), command));
}

std::optional<std::string> SimController::Take(std::optional<Failure>& failure) {
  if (!failure) return std::nullopt;
  // Copied first, because the reset below destroys the stored line.
  std::string line = failure->line;
  if (!failure->always) failure.reset();
  return line;
}

void SimController::Boot(std::uint64_t ms) { deafUntil_ = platform::Clock().TickMs() + ms; }

bool SimController::Booting() const { return platform::Clock().TickMs() < deafUntil_; }

void SimController::ChatterFrom(const std::string& command, std::uint64_t everyMs) {
  chatterFrom_ = command;
  chatterMs_ = everyMs;
}

void SimController::ChatterDue() {
  // A non-empty chatterFrom_ means the starting command has not been heard yet.
  if (chatterMs_ == 0 || !chatterFrom_.empty()) return;
  const std::uint64_t now = platform::Clock().TickMs();
  // Catches up on each interval that has passed: with one line every 100, the next due at 100 and
  // the clock at 350, three lines go out and the next is due at 400.
  for (; nextChatter_ <= now; nextChatter_ += chatterMs_) {
    const std::string line = "OUT=" + std::to_string(++chatterCount_);
    said_.push_back(Transmission{(checksum_ ? WithChecksum(line) : line) + lineEnd_, 0, format_, baud_});
  }
}

void SimController::TalkUnasked(double linesPerSecond) {
  unaskedRate_ = linesPerSecond;
  unaskedFrom_ = platform::Clock().TickMs();
  unaskedSaid_ = 0;
  unaskedBefore_ = 0;
}

void SimController::ResumeUnasked(double linesPerSecond) {
  unaskedRate_ = linesPerSecond;
  unaskedFrom_ = platform::Clock().TickMs();
  // The lines already said are the new starting count, so numbering goes on and the new rate
  // applies only from now.
  unaskedBefore_ = unaskedSaid_;
}

std::string SimController::UnaskedLine(std::uint64_t number) {
  char text[32];
  std::snprintf(text, sizeof text, "P=%06llu", static_cast<unsigned long long>(number % 1000000));
  return text;
}

void SimController::SayNow(const std::string& line) {
  Transmission t = Transmit({line});
  t.delayMs = 0;
  said_.push_back(std::move(t));
}

std::vector<SimController::Transmission> SimController::TakeSaid() {
  ChatterDue();
  // A negative rate means no unasked talk, and 0 means a hundredth of the baud rate: 96 lines a
  // second at 9600.
  if (unaskedRate_ >= 0) {
    const double rate = unaskedRate_ > 0 ? unaskedRate_ : baud_ / 100.0;
    // Worked out from the whole time since the start, so fractions are not lost between calls. At
    // 96 lines a second, 15 ms make 1.44 and so 1 line, and 30 ms make 2.88 and so 2 in all.
    const auto due = unaskedBefore_ + static_cast<std::uint64_t>(
                                          static_cast<double>(platform::Clock().TickMs() - unaskedFrom_) * rate / 1000.0);
    std::vector<std::string> lines;
    while (unaskedSaid_ < due) lines.push_back(UnaskedLine(++unaskedSaid_));
    if (!lines.empty()) Say(lines);
  }
  std::vector<Transmission> said;
  said.swap(said_);
  return said;
}

std::vector<SimController::Transmission> SimController::Hear(const std::string& line) {
  // A line heard while booting is lost: it is neither answered nor logged, and sets off no fault.
  if (Booting()) return {};
  // The reply goes out in the settings the line was heard in, unless Answer switched at once.
  const LineFormat heardFormat = format_;
  const int heardBaud = baud_;
  switchedNow_ = false;
  std::optional<Transmission> t = Respond(line);
  if (!t) return {};
  if (!switchedNow_) {
    t->format = heardFormat;
    t->baud = heardBaud;
  }
  return {*t};
}

SimController::Heard SimController::Split(const std::string& line) const {
  // In checksum mode the digits come off first: "535" is address 5 and its checksum.
  if (checksum_ && line.size() >= 2 && HasValidChecksum(line)) {
    auto [address, command] = SplitAddress(line.substr(0, line.size() - 2));
    return {address, command, true};
  }
  auto [address, command] = SplitAddress(line);
  // Reached in checksum mode only when the digits do not match; they then stay on the command.
  return {address, command, !checksum_};
}

std::optional<SimController::Transmission> SimController::Respond(const std::string& line) {
  const Heard heard = Split(line);
  if (!IsAddressedTo(heard.address, heard.command)) return std::nullopt;
  // A line with a bad checksum is answered with the error but not logged, so Count leaves it out.
  if (!heard.checksumOk && !AnswersInAnyMode(heard.command)) {
    if (silent_) return std::nullopt;
    Transmission t{noise_ + BadChecksumBytes(), DelayNow(), format_, baud_};
    noise_.clear();
    return t;
  }
  // Logged before the faults are applied, so commands that get no reply are counted too.
  commands_.push_back(heard.command);
  const std::vector<std::string> lines = AnswerWithFailures(heard.command);
  if (lines.empty()) return std::nullopt;
  return Transmit(lines);
}

// The order decides which fault wins. The command that starts chatter gets no answer, silence
// comes before a set error, and an error or a WarningOnlyFor line replaces the answer without
// calling Answer.
std::vector<std::string> SimController::AnswerWithFailures(const std::string& command) {
  if (!chatterFrom_.empty() && command == chatterFrom_) {
    chatterFrom_.clear();
    nextChatter_ = platform::Clock().TickMs() + chatterMs_;
    return {};
  }
  if (!silentFrom_.empty() && command == silentFrom_) silent_ = true;
  if (!stallFrom_.empty() && command == stallFrom_) {
    stallFrom_.clear();
    // The stall holds nothing back here; Transmit picks it up through DelayNow as a longer delay.
    stalledUntil_ = platform::Clock().TickMs() + stallMs_;
  }
  if (silent_) return {};
  if (const auto error = Take(error_)) return {*error};
  if (const auto only = warningOnly_.find(command); only != warningOnly_.end()) return {only->second};
  std::vector<std::string> lines = Answer(command);
  if (lines.empty()) return {};
  // Taken only when there is an answer to put it in front of, so an unanswered command does not
  // use up a WarningOnce.
  if (const auto warning = Take(warning_)) lines.insert(lines.begin(), *warning);
  return lines;
}

bool SimController::IsAddressedTo(int lineAddress, const std::string&) const {
  return lineAddress == address_;
}

const std::vector<std::string>* SimController::TableAnswer(const std::string& command) const {
  if (const auto it = table_.find(command); it != table_.end()) return &it->second;
  const std::size_t equals = command.find('=');
  if (equals == std::string::npos) return nullptr;
  // Without an exact entry, "VM=800" falls back to the entry "VM=", which serves any value.
  const auto it = table_.find(command.substr(0, equals + 1));
  return it != table_.end() ? &it->second : nullptr;
}

std::vector<std::string> SimController::Answer(const std::string& command) {
  if (const auto* lines = TableAnswer(command)) return *lines;
  if (command.empty()) return {};
  return {"E10:Unknown command"};
}

std::string SimController::BadChecksumBytes() const { return WithChecksum("E9:Checksum error") + lineEnd_; }

void SimController::SwitchLineNow(int baud, LineFormat format) {
  baud_ = baud;
  format_ = format;
  // Tells Hear to send this reply in the new settings and not in those the line was heard in.
  switchedNow_ = true;
}

void SimController::Say(const std::vector<std::string>& lines) { said_.push_back(Transmit(lines)); }

void SimController::SayBytes(const std::string& bytes) { said_.push_back(Transmission{bytes, DelayNow(), format_, baud_}); }

SimController::Transmission SimController::Transmit(const std::vector<std::string>& lines) {
  // Noise goes out once, in front of the first line, and is cleared so the next reply starts
  // without it.
  Transmission t{noise_, DelayNow(), format_, baud_};
  noise_.clear();
  for (const std::string& line : lines) {
    const std::string sent = checksum_ ? WithChecksum(line) : line;
    if (keepLines_) linesSent_.push_back(sent);
    t.bytes += sent + lineEnd_;
  }
  return t;
}

}  // namespace sim
