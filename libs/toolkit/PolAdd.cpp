/*
 * Adds two polynomials of possibly different degree.
 */
#include <algorithm>

#include "libs/toolkit/Math.h"

namespace Math {

void PolAdd(const Polynomium& a, const Polynomium& b, Polynomium& sum) {
    Comtypes::CheckDegree(a.Degree);
    Comtypes::CheckDegree(b.Degree);
    const Polynomium x = a;
    const Polynomium y = b;
    // An operand of negative degree adds nothing because its loop never runs; two of them give a
    // sum of degree 0.
    Polynomium s = Polynomium::Zero(std::max(std::max(x.Degree, y.Degree), 0));
    // Aligned at the constant terms.
    for (int k = 0; k <= x.Degree; ++k) {
        s.at(s.Degree + 1 - k) += x.at(x.Degree + 1 - k);
    }
    for (int k = 0; k <= y.Degree; ++k) {
        s.at(s.Degree + 1 - k) += y.at(y.Degree + 1 - k);
    }
    sum = s;
}

}  // namespace Math
