#pragma once
#include <cstdint>
#include <string>

// Questions and answer texts the program transfers share.
namespace programtext {

// A question with Yes and No; true for Yes.
bool AskYesNo(const std::string& question);
// The text between key and the next carriage return; empty without key.
std::string SumDigits(const std::string& answer, const std::string& key);
// The digits name the byte sum.
bool SumMatches(const std::string& digits, std::uint32_t sum);
// Every CR becomes CR LF.
std::string WithLineFeeds(const std::string& text);

}  // namespace programtext
