/*
 * Models what a receiver makes of bytes when the two ends may use different character formats.
 * CarryByte settles a single byte, and the two line functions apply it in each direction: towards
 * QV garbled bytes are passed on, towards the controller one bad byte loses the line.
 */
#include "tests/sim/SimWire.h"

#include <bit>

namespace sim {

std::uint8_t OddParityBit(std::uint8_t x) { return std::popcount(x) % 2 == 0 ? 1 : 0; }

WireByte CarryByte(std::uint8_t sent, LineFormat sender, LineFormat receiver) {
  const auto data = static_cast<std::uint8_t>(sent & 0x7F);
  const std::uint8_t parity = OddParityBit(data);
  if (sender == LineFormat::k8N1 && receiver == LineFormat::k8N1) return {sent, false};
  if (sender == LineFormat::k7O1 && receiver == LineFormat::k7O1) return {data, false};
  // The parity bit is read as data bit 7: 0x41 has two ones, so it arrives as 0xC1.
  if (sender == LineFormat::k7O1) return {static_cast<std::uint8_t>(data | (parity << 7)), false};
  // An 8N1 sender's eighth bit lands where the 7O1 receiver expects parity.
  return {data, (sent >> 7) != parity};
}

std::string CarryToQv(const std::string& bytes, LineFormat controller, LineFormat qv) {
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    out += static_cast<char>(CarryByte(static_cast<std::uint8_t>(c), controller, qv).value);
  }
  return out;
}

std::optional<std::string> CarryToController(const std::string& bytes, LineFormat qv,
                                             LineFormat controller) {
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    const WireByte b = CarryByte(static_cast<std::uint8_t>(c), qv, controller);
    // A value above 0x7F can come only from an 8N1 receiver, as a 7O1 one keeps seven bits.
    if (b.parityError || b.value > 0x7F) return std::nullopt;
    out += static_cast<char>(b.value);
  }
  return out;
}

}  // namespace sim
