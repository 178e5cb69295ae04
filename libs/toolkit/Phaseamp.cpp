/*
 * Computes amplitude and phase from root positions and writes them as lines of a text table.
 * Factors are broken into roots; distances from the point to the roots multiply into the
 * amplitude, and the angles add up to the phase. The table file must be opened first, then written
 * line by line, and closed last, since closing commits it. Unusable factors, points on a pole and
 * failed file operations throw ToolkitError.
 */
#include "libs/toolkit/Phaseamp.h"

#include <cmath>

#include "libs/toolkit/ProjectFiles.h"
#include "libs/toolkit/Writes.h"

namespace Phaseamp {

using Comtypes::Polynomium;
using Comtypes::ToolkitError;

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

// One or two roots; a quadratic is taken to be a complex pair.
int RootsOf(const Polynomium& factor, Complex (&roots)[2]) {
    const double c1 = factor.at(1);
    if (c1 == 0.0) {
        throw ToolkitError("factor with leading coefficient 0");
    }
    if (factor.Degree == 1) {
        roots[0] = {-factor.at(2) / c1, 0.0};
        return 1;
    }
    const double c2 = factor.at(2);
    // Negative discriminant of the factor: for 1, -1, 0.5 it is 2 - 1 = 1, giving the roots 0.5 +-
    // 0.5i. A value of 0 is accepted and gives the same real root twice.
    const double square = 4.0 * c1 * factor.at(3) - c2 * c2;
    if (square < 0.0) {
        throw ToolkitError("second-order factor with real roots");
    }
    const double im = std::sqrt(square) / (2.0 * c1);
    roots[0] = {-c2 / (2.0 * c1), im};
    roots[1] = {-c2 / (2.0 * c1), -im};
    return 2;
}

template <typename Visit>
void ForEachRoot(const roots_type& roots, Visit visit) {
    for (int k = 1; k <= roots.Count; ++k) {
        Complex r[2];
        const int n = RootsOf(roots.at(k), r);
        for (int i = 0; i < n; ++i) {
            visit(r[i]);
        }
    }
}

}  // namespace

double PointDist(const Complex& a, const Complex& b) { return std::hypot(a.re - b.re, a.im - b.im); }

// Leading coefficients do not enter the product, so any gain must be applied apart. An empty list
// gives 1.
double AmplitudeAt(const Complex& z, const roots_type& roots) {
    double amplitude = 1.0;
    ForEachRoot(roots, [&](const Complex& r) { amplitude *= PointDist(z, r); });
    return amplitude;
}

double AngleDeg(const Complex& z, const Complex& r) {
    const double dx = z.re - r.re;
    const double dy = z.im - r.im;
    // Straight above or below the root; on the root itself the angle adds nothing.
    if (dx == 0.0) {
        return dy > 0.0 ? 90.0 : (dy < 0.0 ? -90.0 : 0.0);
    }
    const double angle = std::atan(dy / dx) * kDegreesPerRadian;
    // The arctangent cannot tell opposite directions apart, so points left of the root are turned
    // by half a circle: dx = -1, dy = -1 gives 45 + 180 = 225.
    return dx < 0.0 ? angle + 180.0 : angle;
}

double PhaseAt(const Complex& z, const roots_type& roots) {
    double phase = 0.0;
    ForEachRoot(roots, [&](const Complex& r) { phase += AngleDeg(z, r); });
    return phase;
}

void OpenPhaseAmpFile(const std::string& dir, platform::AtomicFileWriter& out) {
    if (!out.Open(Comtypes::FileInFolder(dir, "PHASEAMP.TXT"))) {
        throw ToolkitError("cannot write PHASEAMP.TXT in " + dir);
    }
    const char* end = Writes::LineEnd;
    out << end << "FASE-, AMPLITUDE-KARAKTERISTIK" << end << end
        << "         HZ      AMPLITUDE     PHASE" << end << end;
}

double AmplitudeRatio(double num, double den) {
    if (den == 0.0) {
        throw ToolkitError("frequency response at a pole");
    }
    return num / den;
}

// Takes off whole turns one at a time, so 725 becomes 365 and then 5. The test at the start keeps
// the loops finite: infinity, or a value so large that subtracting 360 no longer changes it, would
// never come into range.
double WrappedPhase(double degrees) {
    // Any sum of root angles stays far below the bound.
    if (!std::isfinite(degrees) || std::abs(degrees) > 1e9) {
        throw ToolkitError("phase out of range");
    }
    while (degrees > 360.0) {
        degrees -= 360.0;
    }
    while (degrees < -360.0) {
        degrees += 360.0;
    }
    return degrees;
}

void WritePhaseAmpLine(std::ostream& out, double frequency, double amplitude, double phase) {
    out << Writes::Fixed(frequency, 12, 1) << Writes::Fixed(amplitude, 12, 5)
        << Writes::Fixed(phase, 12, 2) << Writes::LineEnd;
}

void ClosePhaseAmpFile(platform::AtomicFileWriter& out) {
    // A failed commit throws, so a caller that returns normally from here has its table in place.
    if (!out.Commit()) {
        throw ToolkitError("error writing PHASEAMP.TXT");
    }
}

}  // namespace Phaseamp
