/*
 * Tabulates the frequency response of prefilter times zeros over poles at 41 evenly spaced points
 * on the upper half of the unit circle, from z = 1 to z = -1. Each amplitude is divided by the one
 * at z = 1, so the first line is the reference for the rest.
 */
#include <cmath>
#include <numbers>

#include "libs/toolkit/Phaseamp.h"

namespace Phaseamp {

using Comtypes::ToolkitError;

namespace {

struct ClosedLoop {
    const roots_type& prefilter;
    const roots_type& zeros;
    const roots_type& poles;

    double Amplitude(const Complex& z) const {
        return AmplitudeRatio(AmplitudeAt(z, prefilter) * AmplitudeAt(z, zeros), AmplitudeAt(z, poles));
    }
    double Phase(const Complex& z) const {
        return PhaseAt(z, prefilter) + PhaseAt(z, zeros) - PhaseAt(z, poles);
    }
};

}  // namespace

void CalcPhaseAmp(const std::string& dir, std::uint16_t n, const roots_type& prefilter,
                  const roots_type& closedLoopZeros, const roots_type& closedLoopPoles) {
    if (n == 0) {
        throw ToolkitError("frequency response with a divider of 0");
    }
    const ClosedLoop loop{prefilter, closedLoopZeros, closedLoopPoles};
    const double reference = loop.Amplitude({1.0, 0.0});
    platform::AtomicFileWriter out;
    OpenPhaseAmpFile(dir, out);
    const double fs = 9765.625 / n;
    for (int i = 0; i <= 40; ++i) {
        const double angle = i * std::numbers::pi / 40.0;
        const Complex z{std::cos(angle), std::sin(angle)};
        WritePhaseAmpLine(out, fs / 40.0 * i, AmplitudeRatio(loop.Amplitude(z), reference),
                          WrappedPhase(loop.Phase(z)));
    }
    ClosePhaseAmpFile(out);
}

}  // namespace Phaseamp
