/*
 * Parses the measurement file in its fixed field order and derives from it the step height and
 * response used for identification.
 */
#include "libs/kaldren/KaldrenMeasData.h"

#include "libs/kaldren/NumberReader.h"

namespace kaldren {

bool KaldrenMeasData::Read(InputFile& file, const std::string& path, KaldrenMeasData& data) {
    std::optional<NumberReader> in = NumberReader::Open(file, path, "MEASDATA.TXT");
    if (!in) {
        return false;
    }
    // Filled apart, so that data is unchanged if a number is malformed and the reader throws.
    KaldrenMeasData d;
    d.tSoll1 = in->Single();
    d.tSoll2 = in->Single();
    d.outLoopDiv = in->Unsigned16();
    d.intDiv = in->Unsigned16();
    d.peakCurrent = in->Single();
    d.bandwidth = in->Signed16();
    in->SkipLine();
    in->SkipLine();
    for (double& sum : d.sums) {
        sum = in->Real();
    }
    data = d;
    return true;
}

Comtypes::Vector KaldrenMeasData::Response() const {
    Comtypes::Vector y{};
    for (int i = 0; i < 10; ++i) {
        // With sums[0] = 30 and sums[10] = 12, y[0] is 18 and y[10] is 12.
        y[i] = sums[i] - sums[i + 10];
        y[i + 10] = sums[i + 10];
    }
    return y;
}

const char* KaldrenMeasData::BandwidthLabel() const {
    switch (bandwidth) {
        case 0: return "150 Hz";
        case 1: return "250 Hz";
        case 2: return "400 Hz";
        case 3: return "650 Hz";
        default: return "UNKNOWN !!!!!";
    }
}

}  // namespace kaldren
