#pragma once
#include <cstdint>

// A version as the about box reads it: the high and low word of the most
// significant half, then those of the least significant half (the release
// kind, 1 Alpha, 2 Beta, 3 Release Candidate, else a release, and its number).
struct ProgramVersion {
  std::uint16_t major;
  std::uint16_t minor;
  std::uint16_t kind;
  std::uint16_t number;
};

inline constexpr ProgramVersion kProductVersion{1, 0, 0, 0};
inline constexpr ProgramVersion kFileVersion{1, 0, 0, 0};
