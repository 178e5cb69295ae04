#pragma once
#include <string>

namespace sim {

// The two upper-case hex digits of the byte sum (mod 256) of text.
std::string ChecksumDigits(const std::string& text);

std::string WithChecksum(const std::string& text);

// True when text ends in the checksum digits of what stands before them.
bool HasValidChecksum(const std::string& text);

}  // namespace sim
