#pragma once
#include <cstdint>

#include "libs/toolkit/Comtypes.h"

// The numeric routines of the tuning toolkit. Inputs are copied on entry,
// so an output may be the same object as an input.
namespace Math {

using Comtypes::EquationMatrix;
using Comtypes::Polynomium;
using Comtypes::roots_type;
using Comtypes::Vector;

struct Complex {
    double re = 0.0;
    double im = 0.0;
};

// Polynomial arithmetic.
void PolMul(const Polynomium& a, const Polynomium& b, Polynomium& product);
void PolAdd(const Polynomium& a, const Polynomium& b, Polynomium& sum);  // kaldren2 only
// Remainder dropped; a divisor of higher degree gives a negative degree.
void PolDiv(const Polynomium& num, const Polynomium& den, Polynomium& quotient);
double PolDist(const Polynomium& a, const Polynomium& b);
void CMul(const Complex& a, const Complex& b, Complex& out);
double PolyAbs2(double re, double im, const Polynomium& p);

// Root finding: first- and second-order factors, complex pairs kept together.
void FindOneRoot(Polynomium& p, Polynomium& factor);
void Find_Roots(const Polynomium& p, roots_type& roots);
// The factor for one root estimate of the search.
Polynomium FactorFromEstimate(double re, double im);

// Linear equations and identification.
void SOLVESIMUL(EquationMatrix& m, std::int32_t n, Vector& x);
void CreateMatrix(std::int32_t n, float u, const Vector& y, EquationMatrix& m);
void MakeSZSP(std::int32_t n, const Vector& x, Polynomium& B, Polynomium& A);

// Pole placement: solves A*FP*AP + B*FZ*AZ = CLP*ACLP in the module matrix.
void SolveUnknownFilter(std::int32_t order, std::int32_t filterOrder,
                        const Polynomium& fixedZeros, const Polynomium& fixedPoles,
                        const Polynomium& B, const Polynomium& A,
                        const Polynomium& closedLoopPoles, Polynomium& addZeros,
                        Polynomium& addPoles, Polynomium& addClosedLoopPoles);

// Factor operations.
void MulRoots(float gain, const roots_type& roots, Polynomium& out);
void RemoveRoot(roots_type& roots, std::int32_t k);
bool Reduce(roots_type& zeros, roots_type& poles, float tolerance);
void SplitOut(const Polynomium& target, roots_type& roots, Polynomium& product);
void FindOsc(const Polynomium& target, const roots_type& roots, Polynomium& found);
void FirstOrderFit(Polynomium& factor, double w);  // Kaldren only
void DesignPrefilter(const Polynomium& compensatedZeros,           // Kaldren only
                     const Polynomium& compensatedPoles,
                     const roots_type& closedLoopZeroRoots, float fraction,
                     const roots_type& closedLoopPoleRoots, Polynomium& prefilter);

// Checks.
bool WarnErr(const Polynomium& p);  // a root lies outside the unit circle
bool SignErr(const Polynomium& p);  // p(1) is not positive

}  // namespace Math
