/*
 * Solves a linear system by Gaussian elimination with row pivoting, then back substitution from
 * the last unknown. The work is done in the caller's matrix, which no longer holds the original
 * equations afterwards.
 */
#include <cmath>
#include <string>

#include "libs/toolkit/Math.h"

namespace Math {

using Comtypes::ToolkitError;

namespace {

void CheckUnknowns(int n) {
    if (n < 1 || n > Comtypes::MatrixUnknowns) {
        throw ToolkitError("equation system of " + std::to_string(n) + " unknowns");
    }
}

// The row from k down with the largest magnitude in column k; the first wins a tie.
int PivotRow(const EquationMatrix& m, int n, int k) {
    int pivot = k;
    for (int i = k + 1; i <= n; ++i) {
        if (std::abs(m.at(k, i)) > std::abs(m.at(k, pivot))) {
            pivot = i;
        }
    }
    return pivot;
}

// Catches a pivot of exactly 0; a tiny one still divides.
double Divided(double value, double pivot) {
    if (pivot == 0.0) {
        throw ToolkitError("singular equation system");
    }
    return value / pivot;
}

}  // namespace

void SOLVESIMUL(EquationMatrix& m, std::int32_t n, Vector& x) {
    CheckUnknowns(n);
    for (int k = 1; k < n; ++k) {
        m.SwapRows(PivotRow(m, n, k), k, n + 1);
        for (int i = k + 1; i <= n; ++i) {
            // Kept in a variable because the inner loop overwrites m.at(k, i). For 2x + y = 5 and
            // 4x + y = 7 the rows swap, the factor is 0.5, and 0.5y = 1.5 remains.
            const double factor = Divided(m.at(k, i), m.at(k, k));
            for (int j = 1; j <= n + 1; ++j) {
                m.at(j, i) -= factor * m.at(j, k);
            }
        }
    }
    for (int i = n; i >= 1; --i) {
        double sum = m.at(n + 1, i);
        for (int j = i + 1; j <= n; ++j) {
            sum -= m.at(j, i) * x.at(j - 1);
        }
        // Also tests the last pivot, which the elimination never divides by.
        x.at(i - 1) = Divided(sum, m.at(i, i));
    }
}

}  // namespace Math
