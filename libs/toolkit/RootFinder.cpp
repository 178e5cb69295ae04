#include <cmath>

#include "libs/toolkit/Math.h"

namespace Math {

using Comtypes::ToolkitError;

namespace {

constexpr int kPasses = 60;
// Shifts of a search window by a third, over the whole search. Reaches roots
// some 10^5 away from the start windows; ends the search on values that
// never settle (an overflow to infinity, a non-finite coefficient).
constexpr int kMaxShifts = 100000;

// One trisection: the probe index 0..3 with the smallest value, the lower
// index winning a tie.
int SmallestOf(const double (&values)[4]) {
    int best = 0;
    for (int k = 1; k < 4; ++k) {
        if (values[k] < values[best]) {
            best = k;
        }
    }
    return best;
}

struct Window {
    double lo;
    double hi;
};

// One trisection of a window with probes lo, p1, p2, hi: narrows it by a
// third on an inner minimum, shifts it by a third on an outer one. Answers
// the index of the smallest probe.
template <typename Value>
int Trisect(Window& w, double& p1, double& p2, Value value) {
    const double t = (w.hi - w.lo) / 3.0;
    p1 = w.lo + t;
    p2 = w.hi - t;
    const double values[4] = {value(w.lo), value(p1), value(p2), value(w.hi)};
    const int k = SmallestOf(values);
    switch (k) {
        case 0: w.lo -= t; w.hi = p2; break;
        case 1: w.lo = p1; break;
        case 2: w.hi = p2; break;
        default: w.hi += t; w.lo = p1; break;
    }
    return k;
}

bool Narrowed(int k) { return k == 1 || k == 2; }

class WindowSearch {
public:
    explicit WindowSearch(const Polynomium& p) : p_(p) {}

    Complex Run() {
        for (int counter = kPasses; counter > 0; --counter) {
            RealSteps();
            ImaginarySteps();
        }
        return {(r1_ + r2_) / 2.0, (i1_ + i2_) / 2.0};
    }

private:
    void CountShift() {
        if (++shifts_ > kMaxShifts) {
            throw ToolkitError("root search does not converge");
        }
    }

    void RealSteps() {
        for (;;) {
            const double imMid = (im_.lo + im_.hi) / 2.0;
            const int k = Trisect(re_, r1_, r2_, [&](double x) { return PolyAbs2(x, imMid, p_); });
            if (Narrowed(k)) {
                return;
            }
            CountShift();
        }
    }

    // The lower edge stays on the real axis; reaching it ends the steps.
    void ImaginarySteps() {
        for (;;) {
            const double reMid = (re_.lo + re_.hi) / 2.0;
            const int k = Trisect(im_, i1_, i2_, [&](double y) { return PolyAbs2(reMid, y, p_); });
            if (k == 0 && im_.lo < 0.0) {
                im_.lo = 0.0;
                return;
            }
            if (Narrowed(k)) {
                return;
            }
            CountShift();
        }
    }

    const Polynomium& p_;
    Window re_{-10.0, 3.0};
    Window im_{0.0, 10.0};
    double r1_ = 0.0, r2_ = 0.0, i1_ = 0.0, i2_ = 0.0;
    int shifts_ = 0;
};

void CheckFinite(const Polynomium& p) {
    for (int k = 1; k <= p.Degree + 1; ++k) {
        if (!std::isfinite(p.at(k))) {
            throw ToolkitError("polynomial with a non-finite coefficient");
        }
    }
}

Polynomium Monic(const Polynomium& p) {
    if (p.at(1) == 0.0) {
        throw ToolkitError("polynomial with leading coefficient 0");
    }
    Polynomium m = p;
    const double scale = 1.0 / p.at(1);
    for (int k = 1; k <= m.Degree + 1; ++k) {
        m.at(k) *= scale;
    }
    return m;
}

// Splits a monic quadratic: two real factors, or the pair as it stands.
void SplitQuadratic(const Polynomium& q, roots_type& roots) {
    double disc = q.at(2) * q.at(2) - 4.0 * q.at(1) * q.at(3);
    if (disc > -0.01 && disc < 0.0) {
        disc = 0.0;
    }
    if (disc < 0.0) {
        roots.Append(q);
        return;
    }
    const double root = std::sqrt(disc);
    roots.Append(Polynomium::Of({1.0, (q.at(2) + root) / 2.0}));
    roots.Append(Polynomium::Of({1.0, (q.at(2) - root) / 2.0}));
}

}  // namespace

Polynomium FactorFromEstimate(double re, double im) {
    const bool real = re != 0.0 ? std::abs(im / re) <= 0.01 : im == 0.0;
    if (real) {
        return Polynomium::Of({1.0, -re});
    }
    return Polynomium::Of({1.0, -2.0 * re, re * re + im * im});
}

void FindOneRoot(Polynomium& p, Polynomium& factor) {
    Comtypes::CheckDegree(p.Degree);
    CheckFinite(p);
    const Complex root = WindowSearch(p).Run();
    factor = FactorFromEstimate(root.re, root.im);
    PolDiv(p, factor, p);
}

void Find_Roots(const Polynomium& p, roots_type& roots) {
    Comtypes::CheckDegree(p.Degree);
    roots_type found;
    if (p.Degree <= 0) {
        roots = found;
        return;
    }
    CheckFinite(p);
    Polynomium work = Monic(p);
    while (work.Degree > 0 && work.at(work.Degree + 1) == 0.0) {
        found.Append(Polynomium::Of({1.0, 0.0}));
        --work.Degree;
    }
    work.ClearUnused();
    while (work.Degree >= 3) {
        Polynomium factor;
        FindOneRoot(work, factor);
        found.Append(factor);
    }
    if (work.Degree == 2) {
        SplitQuadratic(work, found);
    } else if (work.Degree == 1) {
        found.Append(Polynomium::Of({1.0, work.at(2)}));
    }
    roots = found;
}

}  // namespace Math
