#pragma once
#include <cstdint>
#include <string>

#include "libs/toolkit/Comtypes.h"

namespace kaldren {

class InputFile;

// MEASDATA.TXT as kaldren2 reads it: one current step and four samples.
struct Kaldren2MeasData {
    float uMeas = 0.0F;
    std::int16_t bandwidth = 0;
    std::uint16_t encoderCounts = 0;  // per electrical period
    std::uint16_t intDiv = 0;
    Comtypes::Vector samples{};       // the first four filled

    // False when the file is not read (file says why); throws RunError when
    // it is malformed or ends early.
    static bool Read(InputFile& file, const std::string& path, Kaldren2MeasData& data);

    const char* BandwidthLabel() const;
};

}  // namespace kaldren
