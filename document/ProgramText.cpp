/*
 * Helpers around program transfers that check the controller's sum, settle the baud code, word the
 * messages and lay out text. They keep no state between calls; AskYesNo and, through it,
 * EightBitBaudCode show a question, while the others just compute a result. SumDigits yields the
 * digits that SumMatches takes, and the messages about a stopped transfer build on
 * StoppedTransferText.
 */
#include "document/ProgramText.h"

#include <cstdio>
#include <cstdlib>

#include "parameters/ParameterText.h"
#include "platform/IQuestions.h"

namespace programtext {

bool AskYesNo(const std::string& question) {
  return platform::Questions().Ask(question, "Velantro32", platform::Buttons::YesNo, platform::Icon::Question) ==
         platform::Answer::Yes;
}

// With key "S=" the answer "S=4464" and a carriage return gives "4464"; a missing key gives an
// empty string, a missing carriage return the rest of the answer.
std::string SumDigits(const std::string& answer, const std::string& key) {
  const std::size_t at = answer.find(key);
  if (at == std::string::npos) return {};
  const std::size_t from = at + key.size();
  const std::size_t end = answer.find('\r', from);
  return answer.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

bool SumMatches(const std::string& digits, std::uint32_t sum) {
  // strtoul would read an empty string as 0 and so match a sum of 0 or 65536.
  if (digits.empty()) return false;
  const unsigned long said = std::strtoul(digits.c_str(), nullptr, 10);
  // The sum may come whole or cut to 16 bits: for 70000 both 70000 and 4464 match.
  return said == sum || said == (sum & 0xFFFFu);
}

int EightBitBaudCode(const std::string& value) {
  const int baud = parametertext::AtoI(value);
  // 0 means nothing to change and -1 that the user refused; otherwise the new code is returned, so
  // 3 becomes 7.
  if (baud >= 5) return 0;
  if (!AskYesNo("Port setting are at 7 databits\r\nOK to set it to 8 databits?")) return -1;
  return baud + 4;
}

bool IsBaudCode(const std::string& value) { return parametertext::WholeNumber(value, 0, 255).has_value(); }

ITransferWindows::TransferChoiceSetup ChoiceSetup(const std::array<std::uint8_t, 3>& available, bool sending,
                                                  int highestUserRegister) {
  ITransferWindows::TransferChoiceSetup setup;
  // The order in available is fixed: X registers, user registers, setup.
  setup.xRegistersEnabled = available[0] != 0;
  setup.userRegistersEnabled = available[1] != 0;
  setup.setupEnabled = available[2] != 0;
  setup.withProgram = setup.setupEnabled;
  setup.sending = sending;
  setup.highestUserRegister = highestUserRegister;
  return setup;
}

std::string StoppedTransferText(ControllerHolds holds) {
  const std::string stopped = "Program transfer stopped!\r\nThe controller now holds ";
  switch (holds) {
    case ControllerHolds::kPartOfDocumentProgram:
      return stopped + "an incomplete program.";
    case ControllerHolds::kDocumentProgram:
      return stopped + "the whole Velantro 32 program.";
    case ControllerHolds::kPartOfFormerProgram:
      return stopped + "part of its former program.";
    case ControllerHolds::kFormerProgramKept:
      return "Program transfer stopped!\r\nThe controller keeps its former program.";
    case ControllerHolds::kFormerProgram:
      break;
  }
  // Empty for kFormerProgram; LineLostAmidBytesText tests for this to leave out the line break.
  return "";
}

std::string LineLostAmidBytesText(ControllerHolds holds) {
  const std::string holding = StoppedTransferText(holds);
  return (holding.empty() ? holding : holding + "\r\n") +
         "The line was lost amid the program's bytes: until it is reset, the controller may take what comes next "
         "as program bytes.";
}

std::string BytesGoingInQuestion(unsigned secondsLeft) {
  return "The program is going into the controller: " + std::to_string(secondsLeft) +
         " s left.\r\nClose once it is stored?";
}

std::string FormerProgramOffer(ControllerHolds holds) {
  return StoppedTransferText(holds) + "\r\nOpen the controller's former program in a new document?";
}

std::string WithLineFeeds(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (const char c : text) {
    out += c;
    // The text must come with bare carriage returns; an existing CR LF would become CR LF LF.
    if (c == '\r') out += '\n';
  }
  return out;
}

namespace {

std::string Hex(const std::uint8_t* bytes, std::size_t count, const char* separator) {
  std::string out;
  char cell[4];
  for (std::size_t i = 0; i < count; ++i) {
    std::snprintf(cell, sizeof cell, "%02X", bytes[i]);
    out += cell;
    if (i + 1 < count) out += separator;
  }
  return out;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::string BinaryListing(const std::vector<std::uint8_t>& program) {
  std::string out = "Non-editable binary program:\r\n";
  const std::uint8_t* bytes = program.data();
  std::size_t left = program.size();
  for (; left >= 16; left -= 16, bytes += 16) out += Hex(bytes, 8, " ") + " | " + Hex(bytes + 8, 8, " ") + "\r\n";
  // 26 bytes give one full row of 16, then 8, a bar and 2; a rest of exactly 8 gets no bar.
  if (left >= 8) {
    out += Hex(bytes, 8, " ");
    left -= 8;
    bytes += 8;
    if (left > 0) out += " | ";
  }
  for (std::size_t i = 0; i < left; ++i) out += Hex(bytes + i, 1, "") + " ";
  return out;
}

Span CommandInLine(const std::string& line) {
  // Only the tail is cut, so offsets into text also hold in line.
  std::string text = line.substr(0, line.find("//"));
  text = text.substr(0, text.find(';'));
  std::size_t end = text.size();
  while (end > 0 && IsBlank(text[end - 1])) --end;
  std::size_t start = 0;
  while (start < end && IsBlank(text[start])) ++start;
  if (start < end && text[start] == ':') {
    while (start < end && text[start] != ' ' && text[start] != '\t') ++start;
    while (start < end && IsBlank(text[start])) ++start;
  }
  // For "  :L1 G2 ; go" the blanks and label put start at 6 and end at 8, giving {6, 2}; a label
  // alone gives a length of 0.
  return Span{start, end - start};
}

}  // namespace programtext
