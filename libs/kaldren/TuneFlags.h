/*
 * Gives each kind of finding its own bit, so that a run can OR them into one 16-bit word, and
 * holds the fixed report lines for some of them. A filter zero outside the circle followed by an
 * exception gives 0x001 | 0x020 = 0x021.
 */
#pragma once
#include <cstdint>

// The warning and error bits that Exec_Recipe and ITune return.
namespace kaldren::TuneFlags {

inline constexpr std::uint16_t FilterZeroOutside = 0x001;
inline constexpr std::uint16_t FilterPoleOutside = 0x002;
inline constexpr std::uint16_t ClosedLoopPoleOutside = 0x004;
inline constexpr std::uint16_t ClosedLoopSignNegative = 0x008;
inline constexpr std::uint16_t ParameterOutOfRange = 0x010;
inline constexpr std::uint16_t Exception = 0x020;
inline constexpr std::uint16_t ExpectedZeroNotFound = 0x040;
inline constexpr std::uint16_t ExpectedPoleNotFound = 0x080;
// The same value as kMissingInput (256) in kaldren2, which reaches the flags through TError and
// not by this name; the two must change together.
inline constexpr std::uint16_t FileNotFound = 0x100;
inline constexpr std::uint16_t ReductionNotPossible = 0x200;
inline constexpr std::uint16_t RecipeNotFound = 0x400;

// The exception and missing-file bits have no text here, since their lines carry a message or path
// known only where the failure is met.
inline constexpr const char* FilterZeroOutsideText = "WARNING: FILTER ZERO PLACED OUTSIDE UNITCIRCLE !";
inline constexpr const char* FilterPoleOutsideText = "WARNING: FILTER POLE PLACED OUTSIDE UNITCIRCLE !";
inline constexpr const char* ClosedLoopPoleOutsideText =
    "ERROR: CLOSED LOOP POLE PLACED OUTSIDE UNITCIRCLE !";
inline constexpr const char* ClosedLoopSignNegativeText = "ERROR: CLOSED LOOP SIGN IS NEGATIVE !";
inline constexpr const char* ParameterOutOfRangeText = "ERROR:  PARAMETER OUT OF RANGE";
inline constexpr const char* ExpectedZeroNotFoundText = "WARNING: EXPECTED ZERO NOT FOUND.";
inline constexpr const char* ExpectedPoleNotFoundText = "WARNING: EXPECTED POLE NOT FOUND.";
inline constexpr const char* ReductionNotPossibleText =
    "WARNING: REDUCTION OF TRANSFER-FUNCTION NOT POSSIBLE.";

}  // namespace kaldren::TuneFlags
