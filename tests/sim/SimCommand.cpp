/*
 * Splits a command line into name, index and value, and supplies the text of the numbered error
 * lines.
 */
#include "tests/sim/SimCommand.h"

#include <cctype>

namespace sim {

namespace {

constexpr std::size_t kMaxIndexDigits = 6;

struct ErrorText {
  SimError error;
  const char* line;
};

// Errors of ordinary commands; no scan probe gets one, since a scan reads "E1" and "E9" as
// signs of checksum mode.
constexpr ErrorText kErrors[] = {
    {SimError::kUnknownCommand, "E10:Unknown command"},
    {SimError::kIndexOutOfRange, "E11:Index out of range"},
    {SimError::kValueOutOfRange, "E12:Value out of range"},
};

}  // namespace

std::string ErrorLine(SimError error) {
  for (const ErrorText& e : kErrors) {
    if (e.error == error) return e.line;
  }
  return {};
}

SimCommand ParseCommand(const std::string& text, const std::function<bool(const std::string&)>& isName) {
  SimCommand command;
  const std::size_t equals = text.find('=');
  const std::string head = text.substr(0, equals);
  // "XA=" gives an empty value, while "XA" gives none at all.
  if (equals != std::string::npos) command.value = text.substr(equals + 1);
  command.name = head;
  if (isName(head)) return command;
  std::size_t digits = head.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(head[digits - 1]))) --digits;
  const std::size_t count = head.size() - digits;
  // A head of digits alone, one without final digits or one with more than six keeps its whole
  // text as the name and gets no index. The limit also keeps std::stoi within the range of int.
  if (digits == 0 || count == 0 || count > kMaxIndexDigits) return command;
  command.name = head.substr(0, digits);
  command.index = std::stoi(head.substr(digits));
  return command;
}

}  // namespace sim
