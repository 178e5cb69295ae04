/*
 * Takes controller answers apart and turns them into program-state decisions, readable messages
 * and questions to the user. The functions share no state; ShowCollected is the one that changes
 * its caller's text, emptying it once shown.
 */
#include "machines/MachineText.h"

#include <cstdio>

#include "parameters/ParameterText.h"
#include "platform/IQuestions.h"

namespace machinetext {

bool EqualsNoCase(const std::string& a, const std::string& b) { return parametertext::EqualsNoCase(a, b); }

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  // An empty search text is found at every position, so the loop below would never end.
  if (from.empty()) return text;
  // The search resumes behind the inserted text, so a replacement that contains the search text is
  // not replaced again: "a" to "aa" turns "aba" into "aabaa".
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

std::string Without(const std::string& text, const std::string& characters) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text)
    if (characters.find(c) == std::string::npos) out += c;
  return out;
}

int IntAfterEquals(const std::string& text) {
  const std::size_t eq = text.find('=');
  return eq == std::string::npos ? 0 : parametertext::AtoI(text.substr(eq + 1));
}

std::string HexRows(const std::vector<std::uint8_t>& data) {
  std::string rows;
  // Room for two digits, the space and the terminating zero.
  char hex[4];
  for (std::size_t i = 0; i < data.size(); ++i) {
    std::snprintf(hex, sizeof hex, "%02X ", data[i]);
    rows += hex;
    // The index counts from 0, so 7 is the eighth byte and 15 the sixteenth. With 17 bytes the
    // second row holds one byte and gets no carriage return.
    if (i % 16 == 7) rows += "| ";
    if (i % 16 == 15) rows += '\r';
  }
  return rows;
}

bool SaysProgramRuns(const std::string& answer) {
  // Either form is enough: "S=1" counts through its number, while the text form must match in
  // full, including its carriage return.
  return IntAfterEquals(answer) != 0 || EqualsNoCase(answer, "Program running\r");
}

ProgramCheck AfterProgramState(const std::string& answer, const std::string& question) {
  // The user is asked only when a program runs.
  if (!SaysProgramRuns(answer)) return ProgramCheck::kGoOn;
  return AskOkCancel(question) ? ProgramCheck::kHaltFirst : ProgramCheck::kCancelled;
}

std::string CannotRead(const std::string& line) {
  return "The controller answered \"" + Without(line, "\r\n") + "\", which QV cannot read.";
}

std::string NamesNotAsked(const std::string& line, const std::string& asked) {
  return "The controller answered \"" + Without(line, "\r\n") + "\", which does not name \"" + asked + "\".";
}

bool ShowCollected(std::string& collector) {
  if (collector.empty()) return false;
  platform::ShowMessage(collector);
  collector.clear();
  return true;
}

bool AskOkCancel(const std::string& question) {
  return platform::Questions().Ask(question, "Velantro32", platform::Buttons::OkCancel, platform::Icon::Warning) ==
         platform::Answer::Ok;
}

std::string WithoutAddress(const std::string& commandLine, std::uint8_t address) {
  // Only the prefix itself: at address 0 a line may begin with digits of its own.
  if (address == 0) return commandLine;
  // At address 12 the line "12EST" becomes "EST"; a line without that prefix comes back unchanged.
  const std::string prefix = std::to_string(address);
  if (commandLine.compare(0, prefix.size(), prefix) != 0) return commandLine;
  return commandLine.substr(prefix.size());
}

}  // namespace machinetext
