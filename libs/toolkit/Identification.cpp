/*
 * Sets up and unpacks the equations that find a plant's polynomials from its response to a
 * constant input u. CreateMatrix fills the system, and MakeSZSP splits a solution vector into
 * numerator B and denominator A, both in the same order of unknowns.
 */
#include <string>

#include "libs/toolkit/Math.h"

namespace Math {

using Comtypes::ToolkitError;

void CreateMatrix(std::int32_t n, float u, const Vector& y, EquationMatrix& m) {
    if (n < 1 || 2 * n > Comtypes::MatrixUnknowns) {
        throw ToolkitError("plant order " + std::to_string(n) + " does not fit the equation matrix");
    }
    const int rows = 2 * n;
    m.Clear(rows + 1, rows);
    for (int j = 1; j <= n; ++j) {
        for (int i = j; i <= rows; ++i) {
            m.at(j, i) = u;
        }
    }
    // For n = 1 the rows read u * b = y[0] and u * b - y[0] * a = y[1]; samples before the first
    // count as 0, which Clear has already set.
    for (int k = 1; k <= n; ++k) {
        for (int i = k + 1; i <= rows; ++i) {
            m.at(n + k, i) = -y.at(i - k - 1);
        }
    }
    for (int i = 1; i <= rows; ++i) {
        m.at(rows + 1, i) = y.at(i - 1);
    }
}

void MakeSZSP(std::int32_t n, const Vector& x, Polynomium& B, Polynomium& A) {
    if (n < 1 || 2 * n > static_cast<int>(x.size())) {
        throw ToolkitError("plant order " + std::to_string(n) + " out of range");
    }
    B = Polynomium::Zero(n - 1);
    A = Polynomium::Zero(n);
    // The leading 1 is not an unknown, so the solved values start at A's second coefficient.
    A.at(1) = 1.0;
    for (int k = 1; k <= n; ++k) {
        B.at(k) = x.at(k - 1);
        A.at(k + 1) = x.at(n + k - 1);
    }
}

}  // namespace Math
