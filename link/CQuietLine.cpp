#include "link/CQuietLine.h"

#include <algorithm>

namespace {

// A late answer still on its way: the line must have been quiet this long, or
// for so many characters' time on a slow line.
constexpr std::uint64_t kQuietFloorMs = 20;
constexpr std::uint64_t kQuietCharacters = 10;
// What a talking controller may add to that.
constexpr std::uint64_t kBoundCharacters = 4;

std::uint64_t CharactersMs(std::uint64_t characters, int baud) {
  if (baud <= 0) return characters;
  const auto rate = static_cast<std::uint64_t>(baud);
  return (characters * 10 * 1000 + rate - 1) / rate;
}

}  // namespace

void CQuietLine::Begin(std::uint64_t now, int baud) {
  from_ = now;
  lastByte_ = now;
  quietMs_ = QuietMs(baud);
  boundMs_ = BoundMs(baud);
}

bool CQuietLine::IsQuiet(std::uint64_t now) const {
  return now >= std::max(from_, lastByte_) + quietMs_ || now >= from_ + boundMs_;
}

std::uint64_t CQuietLine::QuietMs(int baud) {
  return std::max(kQuietFloorMs, CharactersMs(kQuietCharacters, baud));
}

std::uint64_t CQuietLine::BoundMs(int baud) { return QuietMs(baud) + CharactersMs(kBoundCharacters, baud); }
