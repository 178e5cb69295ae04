/*
 * Polynomial arithmetic on 1-based coefficients, highest power first. PolMul and PolDiv work on
 * copies of what they still need, so the result may be one of the operands, as when a factor is
 * divided out of a polynomial in place.
 */
#include <cmath>

#include "libs/toolkit/Math.h"

namespace Math {

using Comtypes::ToolkitError;

namespace {

// The root a first-order factor stands for, or the upper root of a pair.
Complex PointOf(const Polynomium& factor) {
    if (factor.at(1) == 0.0) {
        throw ToolkitError("factor with leading coefficient 0");
    }
    const double c2 = factor.at(2) / factor.at(1);
    if (factor.Degree == 1) {
        return {-c2, 0.0};
    }
    const double c3 = factor.at(3) / factor.at(1);
    const double disc = c2 * c2 - 4.0 * c3;
    // Coefficients 1, -2, 5 give disc = -16 and the point 1 + 2i. Two real roots are represented
    // by their midpoint.
    return {-c2 / 2.0, disc < 0.0 ? std::sqrt(-disc) / 2.0 : 0.0};
}

}  // namespace

void PolMul(const Polynomium& a, const Polynomium& b, Polynomium& product) {
    Comtypes::CheckDegree(a.Degree + b.Degree);
    const Polynomium x = a;
    const Polynomium y = b;
    product = Polynomium::Zero(x.Degree + y.Degree);
    for (int i = 1; i <= x.Degree + 1; ++i) {
        for (int j = 1; j <= y.Degree + 1; ++j) {
            product.at(i + j - 1) += x.at(i) * y.at(j);
        }
    }
}

void PolDiv(const Polynomium& num, const Polynomium& den, Polynomium& quotient) {
    Comtypes::CheckDegree(num.Degree);
    Comtypes::CheckDegree(den.Degree);
    const Polynomium d = den;
    Polynomium r = num;
    const int degree = r.Degree - d.Degree;
    // With a negative degree no division takes place, so the leading coefficient does not matter
    // then.
    if (degree >= 0 && d.at(1) == 0.0) {
        throw ToolkitError("division by a polynomial with leading coefficient 0");
    }
    for (int i = 1; i <= degree + 1; ++i) {
        const double q = r.at(i) / d.at(1);
        for (int j = i + 1; j <= i + d.Degree; ++j) {
            r.at(j) -= q * d.at(j - i + 1);
        }
        // The quotient replaces the coefficient it eliminates. Dividing 1, -3, 2 by 1, -1 leaves
        // 1, -2 here and the remainder 0 behind them.
        r.at(i) = q;
    }
    // Cutting the degree drops the remainder, and the clearing zeroes it.
    r.Degree = degree;
    r.ClearUnused();
    quotient = r;
}

double PolDist(const Polynomium& a, const Polynomium& b) {
    const Complex pa = PointOf(a);
    const Complex pb = PointOf(b);
    return std::hypot(pa.re - pb.re, pa.im - pb.im);
}

void CMul(const Complex& a, const Complex& b, Complex& out) {
    out = {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}

double PolyAbs2(double re, double im, const Polynomium& p) {
    const Complex z{re, im};
    Complex s{};
    // Horner's scheme: 1, -3, 2 at z = 3 runs through 1, 0, 2 and answers 4.
    for (int k = 1; k <= p.Degree + 1; ++k) {
        CMul(s, z, s);
        s.re += p.at(k);
    }
    return s.re * s.re + s.im * s.im;
}

}  // namespace Math
