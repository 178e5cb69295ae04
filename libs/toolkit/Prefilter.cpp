/*
 * Designs a prefilter in two stages whose strength follows from fraction. The roots of the
 * compensated poles are handled first and the result is scaled by w1; then each root of the
 * compensated zeros contributes a first-order factor weighted by w2. The final division makes the
 * value at z = 1 equal to 1.
 */
#include "libs/toolkit/Math.h"

namespace Math {

using Comtypes::ToolkitError;

namespace {

double NonZero(double value, const char* what) {
    if (value == 0.0) {
        throw ToolkitError(what);
    }
    return value;
}

}  // namespace

void FirstOrderFit(Polynomium& factor, double w) {
    Polynomium p = factor;
    if (p.Degree == 1) {
        p.at(3) = 0.0;
    }
    // Mean delay in samples of c1 + c2 z^-1 + c3 z^-2.
    const double d = (p.at(2) + 2.0 * p.at(3)) /
                     NonZero(p.at(1) + p.at(2) + p.at(3), "first-order fit of a factor with gain 0");
    // The new factor has gain 1 and mean delay -d * w. For 1, -0.5 with w = 0.5, d is -1 and the
    // result is 0.5, 0.5.
    factor = Polynomium::Of({1.0 + d * w, -d * w});
}

void DesignPrefilter(const Polynomium& compensatedZeros, const Polynomium& compensatedPoles,
                     const roots_type& closedLoopZeroRoots, float fraction,
                     const roots_type& closedLoopPoleRoots, Polynomium& prefilter) {
    roots_type zeroRoots = closedLoopZeroRoots;
    roots_type poleRoots = closedLoopPoleRoots;
    const double w = 2.0 * fraction;
    // The first stage fills up before the second starts: fraction 0.25 gives w1 = 0.5 and w2 = 0,
    // fraction 0.75 gives 1 and 0.5.
    double w1 = w;
    double w2 = 0.0;
    if (w > 1.0) {
        w1 = 1.0;
        w2 = w - 1.0;
    }
    if (w2 > 1.0) {
        w2 = 1.0;
    }
    roots_type cp;
    Find_Roots(compensatedPoles, cp);
    for (int k = 1; k <= cp.Count; ++k) {
        SplitOut(cp.at(k), poleRoots, prefilter);
    }
    double scale = 1.0;
    for (int k = 1; k <= prefilter.Degree + 1; ++k) {
        // Coefficient k is multiplied by w1^(k-1), which moves every root to w1 times its value.
        prefilter.at(k) *= scale;
        scale *= w1;
    }
    roots_type cz;
    Find_Roots(compensatedZeros, cz);
    for (int k = 1; k <= cz.Count; ++k) {
        Polynomium s = Polynomium::Neutral();
        SplitOut(cz.at(k), zeroRoots, s);
        FirstOrderFit(s, w2);
        PolMul(s, prefilter, prefilter);
    }
    const double sum = NonZero(prefilter.SumOfCoefficients(), "prefilter with gain 0");
    for (int k = 1; k <= prefilter.Degree + 1; ++k) {
        prefilter.at(k) /= sum;
    }
}

}  // namespace Math
