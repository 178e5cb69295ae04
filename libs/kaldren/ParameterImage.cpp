/*
 * Turns numbers into 32-bit controller words and saves the words as bytes. Quantised and Fits flag
 * the report and let the run go on, while Round and Write throw. Quantised ends in Round, so a
 * coefficient within its limit can still throw once scaled.
 */
#include "libs/kaldren/ParameterImage.h"

#include <cmath>

#include "libs/kaldren/RunError.h"
#include "libs/kaldren/RunReport.h"
#include "libs/kaldren/TuneFlags.h"
#include "platform/AtomicFileWriter.h"

namespace kaldren {

std::int32_t ParameterImage::Round(double value) {
    const double rounded = std::nearbyint(value);  // the default mode rounds halves to even
    // Written as a negated range so that NaN, which fails both comparisons, throws before the
    // cast.
    if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) {
        throw RunError("PARAMETER VALUE OUTSIDE 32 BITS");
    }
    return static_cast<std::int32_t>(rounded);
}

std::int32_t ParameterImage::Quantised(double c, double scale, double limit, RunReport& report) {
    // NaN fails this test too. With scale 1024 and limit 2, 0.3 becomes 307 and 2.0 is flagged.
    if (!(std::abs(c) < limit)) {
        report.Flag(TuneFlags::ParameterOutOfRange, TuneFlags::ParameterOutOfRangeText);
        return 0;
    }
    return Round(scale * c);
}

bool ParameterImage::Fits(const Comtypes::Polynomium& p, int lowest, int highest, RunReport& report) {
    if (p.Degree >= lowest && p.Degree <= highest) {
        return true;
    }
    report.Flag(TuneFlags::ParameterOutOfRange, TuneFlags::ParameterOutOfRangeText);
    return false;
}

void ParameterImage::Write(const std::string& path) const {
    std::string bytes;
    for (const std::int32_t word : words_) {
        const auto bits = static_cast<std::uint32_t>(word);
        // Low byte first on any host: -2 is written as FE FF FF FF.
        for (int shift = 0; shift < 32; shift += 8) {
            bytes += static_cast<char>((bits >> shift) & 0xFFU);
        }
    }
    if (!platform::AtomicFileWriter::Write(path, bytes)) {
        throw RunError("ERROR WRITING " + path);
    }
}

}  // namespace kaldren
