#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Text handling and questions the operations share.
namespace machinetext {

bool EqualsNoCase(const std::string& a, const std::string& b);
bool StartsWithNoCase(const std::string& text, const std::string& prefix);
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to);
std::string Without(const std::string& text, const std::string& characters);
// The integer after the first "="; 0 when there is none.
int IntAfterEquals(const std::string& text);
// A binary block as rows of 16 "%02X " bytes, "| " after the eighth, each
// row ended by a carriage return.
std::string HexRows(const std::vector<std::uint8_t>& data);
// The controllers' program-state answer: a number after "=" that is not 0,
// or "Program running".
bool SaysProgramRuns(const std::string& answer);

// What a program-state answer leaves to do: go on, halt first (the user
// agreed to question), or give up.
enum class ProgramCheck { kGoOn, kHaltFirst, kCancelled };
ProgramCheck AfterProgramState(const std::string& answer, const std::string& question);
// That the controller answered line, which QV cannot read.
std::string CannotRead(const std::string& line);
// That the controller answered a readable line that does not name what was asked.
std::string NamesNotAsked(const std::string& line, const std::string& asked);
// Shows the collected error and warning lines, if any, and empties them.
bool ShowCollected(std::string& collector);
// A question with OK and Cancel; true for OK.
bool AskOkCancel(const std::string& question);
// The command of a command line as the program wrote it: without the prefix
// of the bus address it went to.
std::string WithoutAddress(const std::string& commandLine, std::uint8_t address);

}  // namespace machinetext
