#pragma once
#include <cstdint>

// The current-loop tuning library, libkaldren2.so. ITune reads the project
// folder from PROJNAME.TXT in the current directory; nothing is thrown out
// of the library.
extern "C" {

// 18.
std::uint16_t GetVerNmb();

// Runs the project's compiled current-loop recipe against its MEASDATA.TXT
// and writes the eight-word PARAMS.BIN; intDiv 0 takes IntDiv from the
// measurement. Answers the TuneFlags word.
std::uint16_t ITune(std::int32_t intDiv);
}
