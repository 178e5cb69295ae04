/*
 * Reads the measurement file value by value, the order of the reads being the file's layout, and
 * names its bandwidth code.
 */
#include "libs/kaldren2/Kaldren2MeasData.h"

#include "libs/kaldren/NumberReader.h"

namespace kaldren {

bool Kaldren2MeasData::Read(InputFile& file, const std::string& path, Kaldren2MeasData& data) {
    std::optional<NumberReader> in = NumberReader::Open(file, path, "MEASDATA.TXT");
    if (!in) {
        return false;
    }
    // Filled aside and assigned only after the last read, so a throw midway leaves the caller's
    // data as it was.
    Kaldren2MeasData d;
    d.uMeas = in->Single();
    d.bandwidth = in->Signed16();
    d.encoderCounts = in->Unsigned16();
    d.intDiv = in->Unsigned16();
    for (int i = 0; i < 4; ++i) {
        d.samples[i] = in->Real();
    }
    data = d;
    return true;
}

const char* Kaldren2MeasData::BandwidthLabel() const {
    switch (bandwidth) {
        case 1: return "400 Hz";
        case 2: return "650 Hz";
        case 3: return "1000 Hz";
        case 4: return "1600 Hz";
        default: return "UNKNOWN !!!!!";
    }
}

}  // namespace kaldren
