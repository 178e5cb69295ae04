#pragma once
#include <cstdint>

// The recipe-tuning library, libKaldren.so. Every call reads the project
// folder from PROJNAME.TXT in the current directory; nothing is thrown out
// of the library.
extern "C" {

// Identifies a plant of the given order from the project's MEASDATA.TXT and
// packs the factors of its numerator and denominator into the caller's 49
// words (count, then per factor its degree and coefficients as float bits).
// On any failure both arrays stay untouched. The result is 0 on success and
// carries no further meaning.
std::uint16_t SysIdent(std::int32_t order, std::int32_t* numerator, std::int32_t* denominator);

// The USER and IDENT settings of the project's compiled recipe. Always 0.
std::int32_t UserMeasParm(std::int32_t* user, std::int32_t* order, std::int32_t* longestSampleTime,
                          std::int32_t* intDiv);

// Runs the project's compiled recipe; answers the TuneFlags word.
std::uint16_t Exec_Recipe(std::int32_t outLoopDiv, std::int32_t intDiv, float prefilterFraction,
                          float overflowCorrection, std::int32_t gear1);

// 18.
std::uint16_t GetVersionNr();
}

// Words of each array SysIdent fills.
inline constexpr int KaldrenPackedRootsWords = 49;
