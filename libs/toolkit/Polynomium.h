#pragma once
#include <array>
#include <cstdint>
#include <initializer_list>

namespace Comtypes {

inline constexpr int MaxDegree = 19;
inline constexpr int MaxCoefficients = MaxDegree + 1;

// A polynomial in z, coefficients highest power first. Coefficients past
// the degree are kept at 0.
struct Polynomium {
    std::int32_t Degree = 0;
    std::array<double, MaxCoefficients> Coefficients{};

    // Coefficient k, 1-based as the polynomial reads left to right.
    double& at(int k);
    double at(int k) const;

    // The neutral element of products: degree 0, coefficient 1.
    static Polynomium Neutral();
    // Coefficients highest power first; the degree is their count - 1.
    static Polynomium Of(std::initializer_list<double> coefficients);
    // A polynomial of the given degree with all coefficients 0.
    static Polynomium Zero(int degree);

    // Value at z = 1, the sum of the coefficients.
    double SumOfCoefficients() const;
    void ClearUnused();
};

// Throws when the degree is outside what the coefficient array holds.
void CheckDegree(int degree);

}  // namespace Comtypes
