/*
 * Tabulates the response of zeros over poles at 41 points on the unit circle, relative to the
 * amplitude at z = 1, and leaves one of the phases in the shared Comtypes::Phase98.
 */
#include <cmath>
#include <numbers>

#include "libs/toolkit/Phaseamp.h"

namespace Phaseamp {

using Comtypes::ToolkitError;

void CalcPhaseAmp(const std::string& dir, std::uint16_t intDiv, const roots_type& zeros,
                  const roots_type& poles) {
    if (intDiv == 0) {
        throw ToolkitError("frequency response with a divider of 0");
    }
    auto amplitude = [&](const Complex& z) { return AmplitudeRatio(AmplitudeAt(z, zeros), AmplitudeAt(z, poles)); };
    const double reference = amplitude({1.0, 0.0});
    platform::AtomicFileWriter out;
    OpenPhaseAmpFile(dir, out);
    const double fs = 9765.5 / intDiv;
    // The lowest fifth of the band.
    for (int i = 0; i <= 40; ++i) {
        const double angle = i * std::numbers::pi / 200.0;
        const Complex z{std::cos(angle), std::sin(angle)};
        const double phase = WrappedPhase(PhaseAt(z, zeros) - PhaseAt(z, poles));
        WritePhaseAmpLine(out, fs / 200.0 * i, AmplitudeRatio(amplitude(z), reference), phase);
        // Point 2 lies at angle pi / 100, one hundredth of fs: 97.655 for an intDiv of 1.
        if (i == 2) {
            Comtypes::Phase98 = static_cast<float>(phase);
        }
    }
    ClosePhaseAmpFile(out);
}

}  // namespace Phaseamp
