#include "tests/sim/SimController.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "tests/sim/SimChecksum.h"

namespace sim {

namespace {

std::string Numbered(char letter, int code, const std::string& text) {
  return letter + std::to_string(code) + ":" + text;
}

// The bus address in front of a line (up to three digits; 0 when none) and the rest.
std::pair<int, std::string> SplitAddress(const std::string& line) {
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

void SimController::Heal() {
  silent_ = false;
  lateMs_ = 0;
  error_.reset();
  warning_.reset();
  noise_.clear();
}

int SimController::Count(const std::string& command) const {
  return static_cast<int>(std::count(commands_.begin(), commands_.end(), command));
}

std::optional<std::string> SimController::Take(std::optional<Failure>& failure) {
  if (!failure) return std::nullopt;
  std::string line = failure->line;
  if (!failure->always) failure.reset();
  return line;
}

std::vector<SimController::Transmission> SimController::Hear(const std::string& line) {
  // The reply goes out in the settings the line was heard in, whatever Answer changes.
  const LineFormat heardFormat = format_;
  const int heardBaud = baud_;
  std::vector<std::string> lines = Respond(line);
  if (lines.empty()) return {};
  Transmission t = Transmit(lines);
  t.format = heardFormat;
  t.baud = heardBaud;
  return {t};
}

std::vector<std::string> SimController::Respond(const std::string& line) {
  auto [lineAddress, command] = SplitAddress(line);
  if (!IsAddressedTo(lineAddress, command)) return {};
  if (checksum_) {
    if (command.size() < 2 || !HasValidChecksum(line)) {
      return silent_ ? std::vector<std::string>{} : BadChecksumReply();
    }
    command.resize(command.size() - 2);
  }
  commands_.push_back(command);
  if (silent_) return {};
  if (const auto error = Take(error_)) return {*error};
  std::vector<std::string> lines = Answer(command);
  if (lines.empty()) return {};
  if (const auto warning = Take(warning_)) lines.insert(lines.begin(), *warning);
  return lines;
}

bool SimController::IsAddressedTo(int lineAddress, const std::string&) const {
  return lineAddress == address_;
}

std::vector<std::string> SimController::Answer(const std::string& command) {
  if (const auto it = table_.find(command); it != table_.end()) return it->second;
  const std::size_t equals = command.find('=');
  if (equals != std::string::npos) {
    if (const auto it = table_.find(command.substr(0, equals + 1)); it != table_.end()) return it->second;
  }
  if (command.empty()) return {};
  return {"E10:Unknown command"};
}

SimController::Transmission SimController::Transmit(const std::vector<std::string>& lines) {
  Transmission t{noise_, ReplyDelayMs(), format_, baud_};
  noise_.clear();
  for (const std::string& line : lines) t.bytes += (checksum_ ? WithChecksum(line) : line) + "\r";
  return t;
}

}  // namespace sim
