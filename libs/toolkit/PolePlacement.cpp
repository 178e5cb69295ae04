#include <string>

#include "libs/toolkit/Math.h"

namespace Math {

using Comtypes::M;
using Comtypes::ToolkitError;

namespace {

// Unknowns of the design: coefficients of the additional zeros (nU), free
// coefficients of the additional poles (nV) and of the additional
// closed-loop poles (nW), N in all.
struct DesignSize {
    int nU = 0;
    int nV = 0;
    int nW = 0;
    int N = 0;
};

DesignSize SizeOf(int order, int filterOrder, const Polynomium& fixedZeros,
                  const Polynomium& fixedPoles, const Polynomium& closedLoopPoles) {
    // Orders far out of range would overflow the sums below.
    if (order < 0 || order > Comtypes::MatrixUnknowns || filterOrder < 0 ||
        filterOrder > Comtypes::MatrixUnknowns) {
        throw ToolkitError("pole placement of order " + std::to_string(order) + " with filter order " +
                           std::to_string(filterOrder) + " does not fit the equation matrix");
    }
    DesignSize s;
    s.nU = filterOrder + 1 - fixedZeros.Degree;
    s.nV = filterOrder - fixedPoles.Degree;
    s.N = order + filterOrder;
    s.nW = s.N - s.nU - s.nV;
    if (s.N < 1 || s.N > Comtypes::MatrixUnknowns) {
        throw ToolkitError("pole placement with " + std::to_string(s.N) +
                           " unknowns does not fit the equation matrix");
    }
    if (s.nU < 0 || s.nV < 0 || s.nW < 0 || closedLoopPoles.Degree != s.nU + s.nV) {
        throw ToolkitError("pole placement with inconsistent degrees");
    }
    return s;
}

// Column `column` holds p shifted down by `shift` rows, times `sign`.
void PlaceColumn(int column, int shift, const Polynomium& p, double sign) {
    for (int k = 1; k <= p.Degree + 1; ++k) {
        M.at(column, shift + k) = sign * p.at(k);
    }
}

Polynomium Unknowns(const Vector& x, int first, int count, bool monic) {
    Polynomium p = Polynomium::Zero(monic ? count : count - 1);
    int k = 1;
    if (monic) {
        p.at(k++) = 1.0;
    }
    for (int i = 0; i < count; ++i) {
        p.at(k++) = x.at(first + i - 1);
    }
    return p;
}

}  // namespace

void SolveUnknownFilter(std::int32_t order, std::int32_t filterOrder,
                        const Polynomium& fixedZeros, const Polynomium& fixedPoles,
                        const Polynomium& B, const Polynomium& A,
                        const Polynomium& closedLoopPoles, Polynomium& addZeros,
                        Polynomium& addPoles, Polynomium& addClosedLoopPoles) {
    const Polynomium clp = closedLoopPoles;
    const DesignSize s = SizeOf(order, filterOrder, fixedZeros, fixedPoles, clp);
    M.Clear(s.N + 1, s.N);
    Polynomium t1;
    Polynomium t2;
    PolMul(fixedZeros, B, t1);
    PolMul(fixedPoles, A, t2);
    for (int j = 1; j <= s.nU; ++j) {
        PlaceColumn(j, j - 1, t1, 1.0);
    }
    for (int j = 1; j <= s.nV; ++j) {
        PlaceColumn(s.nU + j, j - 1, t2, 1.0);
    }
    for (int j = 1; j <= s.nW; ++j) {
        PlaceColumn(s.nU + s.nV + j, j - 1, clp, -1.0);
    }
    // Row i is the coefficient of z^(N-i); the monic leading terms cancel.
    for (int i = 1; i <= clp.Degree; ++i) {
        M.at(s.N + 1, i) = clp.at(i + 1);
    }
    for (int i = 1; i <= t2.Degree; ++i) {
        M.at(s.N + 1, i) -= t2.at(i + 1);
    }
    Vector x{};
    SOLVESIMUL(M, s.N, x);
    addZeros = Unknowns(x, 1, s.nU, false);
    addPoles = Unknowns(x, s.nU + 1, s.nV, true);
    addClosedLoopPoles = Unknowns(x, s.nU + s.nV + 1, s.nW, true);
}

}  // namespace Math
