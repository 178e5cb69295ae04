#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace sim {

// The two character formats a controller line runs in.
enum class LineFormat { k8N1, k7O1 };

// What a receiving UART makes of one byte sent in another (or the same) format.
struct WireByte {
  std::uint8_t value = 0;
  bool parityError = false;
  bool operator==(const WireByte&) const = default;
};

// 1 when x has an even number of one bits, so data and parity bit together are odd.
std::uint8_t OddParityBit(std::uint8_t x);

WireByte CarryByte(std::uint8_t sent, LineFormat sender, LineFormat receiver);

// Controller to QV: QV's side never flags parity, it only sees the bytes.
std::string CarryToQv(const std::string& bytes, LineFormat controller, LineFormat qv);

// QV to controller: nothing when the controller hears a parity error or a byte above 0x7F,
// which garbles the whole line.
std::optional<std::string> CarryToController(const std::string& bytes, LineFormat qv,
                                             LineFormat controller);

}  // namespace sim
