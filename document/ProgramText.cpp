#include "document/ProgramText.h"

#include <cstdlib>

#include "platform/IQuestions.h"

namespace programtext {

bool AskYesNo(const std::string& question) {
  return platform::Questions().Ask(question, "Velantro32", platform::Buttons::YesNo, platform::Icon::Question) ==
         platform::Answer::Yes;
}

std::string SumDigits(const std::string& answer, const std::string& key) {
  const std::size_t at = answer.find(key);
  if (at == std::string::npos) return {};
  const std::size_t from = at + key.size();
  const std::size_t end = answer.find('\r', from);
  return answer.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

bool SumMatches(const std::string& digits, std::uint32_t sum) {
  if (digits.empty()) return false;
  return std::strtoul(digits.c_str(), nullptr, 10) == sum;
}

int EightBitBaudCode(const std::string& value) {
  const int baud = std::atoi(value.c_str());
  if (baud >= 5) return 0;
  if (!AskYesNo("Port setting are at 7 databits\r\nOK to set it to 8 databits?")) return -1;
  return baud + 4;
}

ITransferWindows::TransferChoiceSetup ChoiceSetup(const std::array<std::uint8_t, 3>& available, bool sending,
                                                  int highestUserRegister) {
  ITransferWindows::TransferChoiceSetup setup;
  setup.xRegistersEnabled = available[0] != 0;
  setup.userRegistersEnabled = available[1] != 0;
  setup.setupEnabled = available[2] != 0;
  setup.withProgram = setup.setupEnabled;
  setup.sending = sending;
  setup.highestUserRegister = highestUserRegister;
  return setup;
}

std::string WithLineFeeds(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (const char c : text) {
    out += c;
    if (c == '\r') out += '\n';
  }
  return out;
}

}  // namespace programtext
