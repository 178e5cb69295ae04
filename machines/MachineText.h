#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Text handling the operations share.
namespace machinetext {

bool EqualsNoCase(const std::string& a, const std::string& b);
bool StartsWithNoCase(const std::string& text, const std::string& prefix);
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to);
std::string Without(const std::string& text, const std::string& characters);
// The text after the first "=", or the whole text.
std::string AfterEquals(const std::string& text);
// The integer after the first "="; 0 when there is none.
int IntAfterEquals(const std::string& text);
// A binary block as rows of 16 "%02X " bytes, "| " after the eighth, each
// row ended by a carriage return.
std::string HexRows(const std::vector<std::uint8_t>& data);
// The controllers' program-state answer: a number after "=" that is not 0,
// or "Program running".
bool SaysProgramRuns(const std::string& answer);

}  // namespace machinetext
