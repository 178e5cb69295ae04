/*
 * Adds and checks a two-digit hex checksum, with ChecksumDigits as the one place that works it
 * out.
 */
#include "tests/sim/SimChecksum.h"

#include <cstdint>

namespace sim {

std::string ChecksumDigits(const std::string& text) {
  std::uint8_t sum = 0;
  // The sum is kept to one byte, so 0x16E becomes 0x6E and gives "6E".
  for (const char c : text) sum = static_cast<std::uint8_t>(sum + static_cast<std::uint8_t>(c));
  static constexpr char kHex[] = "0123456789ABCDEF";
  return {kHex[sum >> 4], kHex[sum & 0x0F]};
}

std::string WithChecksum(const std::string& text) { return text + ChecksumDigits(text); }

bool HasValidChecksum(const std::string& text) {
  if (text.size() < 2) return false;
  const std::string body = text.substr(0, text.size() - 2);
  return text.compare(body.size(), 2, ChecksumDigits(body)) == 0;
}

}  // namespace sim
