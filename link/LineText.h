#pragma once
#include <string>

// Text handling shared by the drivers and the bus.
namespace linetext {

std::string Upper(std::string text);
bool EqualsNoCase(const std::string& a, const std::string& b);
std::string Trim(const std::string& text);  // blanks and tabs at both ends

// The text after the first "=", or the whole text.
std::string ValueOf(const std::string& text);

// The controllers know æ ø å Æ Ø Å (code page 1252) as control codes.
void LettersToControlCodes(std::string& text);
void ControlCodesToLetters(std::string& text);

// Byte sum modulo 256 as two upper-case hex digits.
std::string ChecksumDigits(const std::string& text);

}  // namespace linetext
