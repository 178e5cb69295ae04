/*
 * Builds and reads polynomials held in a fixed array of 20 coefficients. Callers count
 * coefficients from 1 and the array from 0; the accessors convert and throw on an index outside
 * the array.
 */
#include "libs/toolkit/Polynomium.h"

#include <string>

#include "libs/toolkit/ToolkitError.h"

namespace Comtypes {

namespace {

int IndexOf(int k) {
    if (k < 1 || k > MaxCoefficients) {
        throw ToolkitError("coefficient index " + std::to_string(k) + " out of range");
    }
    return k - 1;
}

}  // namespace

void CheckDegree(int degree) {
    // A quotient of lower degree than its divisor has a negative degree.
    if (degree > MaxDegree || degree < -MaxDegree) {
        throw ToolkitError("polynomial degree " + std::to_string(degree) + " out of range");
    }
}

// The limit is the array, not Degree, so coefficient 3 of a first-order factor can be reached.
double& Polynomium::at(int k) { return Coefficients[IndexOf(k)]; }

double Polynomium::at(int k) const { return Coefficients[IndexOf(k)]; }

Polynomium Polynomium::Neutral() { return Of({1.0}); }

Polynomium Polynomium::Of(std::initializer_list<double> coefficients) {
    if (coefficients.size() == 0 || coefficients.size() > MaxCoefficients) {
        throw ToolkitError("polynomial needs 1 to 20 coefficients");
    }
    // The slots past the given coefficients start at 0 and stay so.
    Polynomium p;
    p.Degree = static_cast<std::int32_t>(coefficients.size()) - 1;
    int k = 0;
    for (double c : coefficients) {
        p.Coefficients[k++] = c;
    }
    return p;
}

Polynomium Polynomium::Zero(int degree) {
    CheckDegree(degree);
    Polynomium p;
    p.Degree = degree;
    return p;
}

double Polynomium::SumOfCoefficients() const {
    double sum = 0.0;
    // A negative degree skips the loop and gives 0.
    for (int k = 1; k <= Degree + 1; ++k) {
        sum += at(k);
    }
    return sum;
}

void Polynomium::ClearUnused() {
    // k is the array index here: degree 2 clears slots 3 to 19, and a negative degree clears all
    // of them.
    for (int k = (Degree < 0 ? 0 : Degree + 1); k < MaxCoefficients; ++k) {
        Coefficients[k] = 0.0;
    }
}

}  // namespace Comtypes
