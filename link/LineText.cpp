/*
 * Stateless string helpers for command and answer lines; the two letter conversions share one
 * table and run it in opposite directions, byte for byte, so the text keeps its length.
 */
#include "link/LineText.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <utility>

namespace linetext {

namespace {

// Each pair is a letter, then its code. Letters lie at 0x80 or above and codes below 0x20, and the
// quick test in MapLetters relies on that. CR and LF are not among the codes, so line ends
// survive.
constexpr std::pair<unsigned char, unsigned char> kLetterCodes[] = {
    {0xE6, 0x11}, {0xF8, 0x1B}, {0xE5, 0x06}, {0xC6, 0x12}, {0xD8, 0x1D}, {0xC5, 0x0F}};

template <bool ToCode>
void MapLetters(std::string& text) {
  // Every line an answer passes through here; most of its bytes are none of the six.
  const auto mayMap = [](unsigned char byte) { return ToCode ? byte >= 0x80 : byte < 0x20; };
  for (char& c : text) {
    if (!mayMap(static_cast<unsigned char>(c))) continue;
    for (const auto& [letter, code] : kLetterCodes) {
      const unsigned char from = ToCode ? letter : code;
      if (static_cast<unsigned char>(c) == from) {
        c = static_cast<char>(ToCode ? code : letter);
        break;
      }
    }
  }
}

}  // namespace

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool EqualsNoCase(const std::string& a, const std::string& b) {
  const auto upper = [](char c) { return std::toupper(static_cast<unsigned char>(c)); };
  // The sizes are compared first, so std::equal cannot run past the end of b.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return upper(x) == upper(y); });
}

// Blank text gives an empty string; CR and LF are kept.
std::string Trim(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  const std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::string ValueOf(const std::string& text) {
  const std::size_t eq = text.find('=');
  return eq == std::string::npos ? text : text.substr(eq + 1);
}

void LettersToControlCodes(std::string& text) { MapLetters<true>(text); }

void ControlCodesToLetters(std::string& text) { MapLetters<false>(text); }

// "RESET" sums to 0x183 and gives "83": the mask holds the result to two digits, which fill the
// buffer together with the ending null.
std::string ChecksumDigits(const std::string& text) {
  unsigned sum = 0;
  for (const char c : text) sum += static_cast<unsigned char>(c);
  char digits[3];
  std::snprintf(digits, sizeof digits, "%02X", sum & 0xFF);
  return digits;
}

}  // namespace linetext
