/*
 * Converts between text and numbers without the process locale, and makes file lines fit to show.
 * The integer readers share TakeSign, which moves the view past blanks and sign, and HeldDigits,
 * which accumulates without overflow. They differ in what follows: AtoI clamps, while WholeNumber
 * and IntNumber refuse what is out of range. FiniteNumber filters the result of AtoF, and
 * FormatDouble trims that of FormatFixed4.
 */
#include "parameters/ParameterText.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>

namespace parametertext {

namespace {

constexpr std::size_t kShownCharacters = 120;

bool IsControl(unsigned char c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view SkipBlanks(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  return text.substr(i);
}

// Skips leading blanks and an optional sign; true for a minus.
bool TakeSign(std::string_view& text) {
  text = SkipBlanks(text);
  if (text.empty() || (text[0] != '+' && text[0] != '-')) return false;
  bool negative = text[0] == '-';
  text.remove_prefix(1);
  return negative;
}

// The signed digits, held far enough past the int range that a clamp or a
// range check still sees them outside it.
std::int64_t HeldDigits(bool negative, std::string_view digits) {
  // The cap of 2^40 lies far outside int, yet ten times it still fits in 64 bits, so no digit
  // string can overflow the sum.
  constexpr std::int64_t kHeld = std::int64_t{1} << 40;
  std::int64_t value = 0;
  for (char c : digits) {
    if (!IsDigit(c)) break;
    value = std::min(value * 10 + (c - '0'), kHeld);
  }
  return negative ? -value : value;
}

}  // namespace

int AtoI(std::string_view text) {
  const bool negative = TakeSign(text);
  // For example, 99999999999 stays below the cap, is still seen as too large, and becomes INT_MAX.
  return static_cast<int>(std::clamp<std::int64_t>(HeldDigits(negative, text), INT_MIN, INT_MAX));
}

std::optional<int> WholeNumber(std::string_view text, int low, int high) {
  const bool negative = TakeSign(text);
  if (text.empty() || !IsDigit(text[0])) return std::nullopt;
  const std::int64_t value = HeldDigits(negative, text);
  if (value < low || value > high) return std::nullopt;
  return static_cast<int>(value);
}

double AtoF(std::string_view text) {
  // from_chars accepts neither leading blanks nor a plus, so both are removed first and the sign
  // is applied at the end.
  bool negative = TakeSign(text);
  if (!text.empty() && text[0] == '-') return 0.0;  // from_chars would take a second sign
  double value = 0.0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error == std::errc::result_out_of_range) {
    // from_chars leaves the value alone on overflow; atof gives infinity or zero.
    bool tiny = false;
    // The sign of the exponent tells the two range errors apart: 1e-400 becomes 0.0 and 1e400
    // becomes HUGE_VAL.
    for (const char* p = text.data(); p != end; ++p) {
      if (*p == 'e' || *p == 'E') tiny = p + 1 != end && p[1] == '-';
    }
    value = tiny ? 0.0 : HUGE_VAL;
  } else if (error != std::errc()) {
    value = 0.0;
  }
  return negative ? -value : value;
}

std::optional<double> FiniteNumber(std::string_view text) {
  const double value = AtoF(text);
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<int> IntNumber(std::string_view text) {
  // Digits alone would let some text through: 1e400 would read as 1 and nan as 0. Finite text
  // still stops at the first non-digit, so 1e5 gives 1.
  if (!FiniteNumber(text)) return std::nullopt;
  const bool negative = TakeSign(text);
  if (text.empty() || !IsDigit(text[0])) return 0;
  const std::int64_t value = HeldDigits(negative, text);
  if (value < INT_MIN || value > INT_MAX) return std::nullopt;
  return static_cast<int>(value);
}

std::string FormatInt(int value) { return std::to_string(value); }

std::string FormatFixed4(double value) {
  // The longest finite result has 309 digits before the point, and with sign, point and four
  // decimals needs 315 characters.
  char buffer[400];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 4);
  if (error != std::errc()) return "0.0000";
  return std::string(buffer, end);
}

std::string FormatDouble(double value) {
  std::string text = FormatFixed4(value);
  std::size_t point = text.find('.');
  // Infinities and nan have no point and pass through untrimmed.
  if (point == std::string::npos) return text;
  std::size_t keep = text.find_last_not_of('0');
  // For 2.0000 the last character that is not a zero is the point itself, so one zero is kept;
  // 0.1250 becomes 0.125.
  if (keep == point) keep = point + 1;
  text.erase(keep + 1);
  return text;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

std::string ShownLine(std::string_view line) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string shown;
  std::size_t taken = 0;
  // The limit counts shown characters and is tested before each byte, so an escape is never split
  // and may end up to three characters past it.
  for (; taken < line.size() && shown.size() < kShownCharacters; ++taken) {
    const auto c = static_cast<unsigned char>(line[taken]);
    if (!IsControl(c)) {
      shown += static_cast<char>(c);
      continue;
    }
    shown += "\\x";
    shown += kHex[c >> 4];
    shown += kHex[c & 0xF];
  }
  if (taken < line.size()) shown += "... (" + std::to_string(line.size()) + " characters)";
  return shown;
}

}  // namespace parametertext
