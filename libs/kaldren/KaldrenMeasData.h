#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "libs/toolkit/Comtypes.h"

namespace kaldren {

class InputFile;

// MEASDATA.TXT as Kaldren reads it: two step measurements of ten bin sums.
struct KaldrenMeasData {
    float tSoll1 = 0.0F;
    float tSoll2 = 0.0F;
    std::uint16_t outLoopDiv = 0;
    std::uint16_t intDiv = 0;
    float peakCurrent = 0.0F;
    std::int16_t bandwidth = 0;
    std::array<double, 20> sums{};  // measurement 1, then measurement 2

    // False when the file is not read (file says why); throws RunError when
    // it is malformed or ends early.
    static bool Read(InputFile& file, const std::string& path, KaldrenMeasData& data);

    float StepHeight() const { return tSoll1 - tSoll2; }
    // The ten differences of the two measurements, then measurement 2.
    Comtypes::Vector Response() const;
    const char* BandwidthLabel() const;
};

}  // namespace kaldren
