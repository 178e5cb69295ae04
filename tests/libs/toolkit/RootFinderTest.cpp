/*
 * Checks Find_Roots, which breaks a polynomial into monic factors of first or second order,
 * against roots known beforehand. One table of cases serves two tests: the first compares the
 * roots, the second multiplies the factors back with MulRoots and compares coefficients. The
 * others pin down the edges: the order of the factors, when a nearly real pair counts as real, and
 * what is refused with a ToolkitError.
 */
#include <cmath>
#include <limits>
#include <string>

#include "tests/libs/toolkit/ToolkitTest.h"

namespace toolkit_test {
namespace {

using Comtypes::ToolkitError;

struct RootCase {
    const char* legend;
    std::vector<double> coefficients;  // expanded from the roots with numpy.poly
    std::vector<Root> roots;
    // Set per case, since a multiple root is far more sensitive than a simple one: a triple root
    // shifts by about the cube root of an error in the coefficients, so that case allows 2e-3
    // where simple roots get 1e-7.
    double tol;
};

// Must stay above kRootCases, which uses it while being initialised; within one source file such
// objects are set up in the order they are defined.
const Root j(0.0, 1.0);

const std::vector<RootCase> kRootCases = {
    {"simple real roots", {1.0, -0.40000000000000013, -0.74, 0.15600000000000003, 0.0945},
     {0.5, -0.3, 0.9, -0.7}, 1e-7},
    {"two complex pairs and a real root",
     {1.0, -1.6, 1.1400000000000001, -0.8559999999999999, 0.6033, -0.19079999999999997},
     {0.6 + 0.3 * j, 0.6 - 0.3 * j, -0.2 + 0.7 * j, -0.2 - 0.7 * j, 0.8}, 1e-7},
    {"roots far outside the start windows",
     {1.0, 59.5, -6080.0, 108525.0, -3952750.0, 1950000.0},
     {50.0, -120.0, 0.5, 5.0 + 25.0 * j, 5.0 - 25.0 * j}, 1e-6},
    {"triple root", {1.0, -1.3, 0.44999999999999996, 0.025000000000000022, -0.025},
     {0.5, 0.5, 0.5, -0.2}, 2e-3},
    {"roots at zero", {1.0, -1.4, 0.8999999999999999, -0.2, 0.0, 0.0},
     {0.0, 0.0, 0.4, 0.5 + 0.5 * j, 0.5 - 0.5 * j}, 1e-7},
    {"degree 12",
     {1.0, -2.5500000000000003, 1.2999999999999994, 2.273, -3.5225999999999993,
      1.1806300000000014, 1.585406000000001, -1.9180919999999995, 0.5094901900000005,
      0.3288248945000002, -0.19753297199999997, 0.009093070749999991, 0.0031419017499999995},
     {0.95, 0.9 + 0.1 * j, 0.9 - 0.1 * j, 0.7 + 0.4 * j, 0.7 - 0.4 * j, -0.5, 0.2,
      -0.9 + 0.2 * j, -0.9 - 0.2 * j, 0.3 + 0.8 * j, 0.3 - 0.8 * j, -0.1},
     1e-5},
};

// Takes coefficients from the highest power down, so n of them give degree n - 1. A scale other
// than 0 changes the coefficients but moves no root.
Polynomium FromVector(const std::vector<double>& c, double scale = 1.0) {
    Polynomium p = Polynomium::Zero(static_cast<int>(c.size()) - 1);
    for (std::size_t k = 0; k < c.size(); ++k) {
        p.Coefficients[k] = c[k] * scale;
    }
    return p;
}

TOOLKIT_TEST(RootFinder, FindsKnownRoots) {
    for (const RootCase& c : kRootCases) {
        roots_type roots;
        // Not monic on entry: the finder normalises first.
        Math::Find_Roots(FromVector(c.coefficients, -2.5), roots);
        EXPECT_TRUE(SameRoots(RootsOf(roots), c.roots, c.tol)) << c.legend;
        for (int k = 1; k <= roots.Count; ++k) {
            EXPECT_EQ(roots.at(k).at(1), 1.0) << c.legend << ": factor " << k << " not monic";
            // A complex pair stays together as one real quadratic, so no factor needs a higher
            // degree.
            EXPECT_LE(roots.at(k).Degree, 2) << c.legend;
        }
    }
}

TOOLKIT_TEST(RootFinder, ProductOfFactorsRebuildsPolynomial) {
    for (const RootCase& c : kRootCases) {
        roots_type roots;
        Math::Find_Roots(FromVector(c.coefficients), roots);
        Polynomium product;
        Math::MulRoots(1.0F, roots, product);
        // One allowance serves all coefficients of a case and grows with the constant term:
        // 1950000 allows about 19.5, a constant of 0 allows 1e-5.
        const double scale = std::abs(c.coefficients.back()) + 1.0;
        for (std::size_t k = 0; k < c.coefficients.size(); ++k) {
            EXPECT_NEAR(product.Coefficients[k], c.coefficients[k], 1e-5 * scale)
                << c.legend << ": coefficient " << k + 1;
        }
    }
}

TOOLKIT_TEST(RootFinder, RootsAtZeroComeFirstThenInOrderFound) {
    roots_type roots;
    Math::Find_Roots(Poly({1.0, -1.0, 0.0, 0.0}), roots);  // z^3 - z^2
    // The double root at 0 comes as two factors z, not as one z^2.
    ASSERT_EQ(roots.Count, 3);
    ExpectCoefficients(roots.at(1), {1.0, 0.0}, 0.0);
    ExpectCoefficients(roots.at(2), {1.0, 0.0}, 0.0);
    ExpectCoefficients(roots.at(3), {1.0, -1.0}, 0.0);
}

TOOLKIT_TEST(RootFinder, NearlyRealPairOfQuadraticSplits) {
    roots_type roots;
    Math::Find_Roots(Poly({1.0, 2.0, 1.004}), roots);  // disc -0.016
    ASSERT_EQ(roots.Count, 1);
    ExpectCoefficients(roots.at(1), {1.0, 2.0, 1.004}, 0.0);
    Math::Find_Roots(Poly({1.0, 2.0, 1.002}), roots);  // disc -0.008 counts as 0
    ASSERT_EQ(roots.Count, 2);
    // The two factors multiply to z^2 + 2z + 1, so the 0.002 in the constant term is given up.
    ExpectCoefficients(roots.at(1), {1.0, 1.0}, 0.0);
    ExpectCoefficients(roots.at(2), {1.0, 1.0}, 0.0);
}

TOOLKIT_TEST(RootFinder, EstimateWithinOnePercentOfAxisIsReal) {
    // 0.005 / 0.5 is just 1 percent and still counts as real. 0.0051 is over it and gives a pair,
    // with -2 * 0.5 in the middle and 0.5^2 + 0.0051^2 at the end.
    ExpectCoefficients(Math::FactorFromEstimate(0.5, 0.005), {1.0, -0.5}, 0.0);
    ExpectCoefficients(Math::FactorFromEstimate(0.5, 0.0051), {1.0, -1.0, 0.25 + 0.0051 * 0.0051},
                       1e-15);
    // On the imaginary axis the ratio has no value: a pair, not a division by zero.
    ExpectCoefficients(Math::FactorFromEstimate(0.0, 0.5), {1.0, 0.0, 0.25}, 0.0);
}

TOOLKIT_TEST(RootFinder, ConstantsAndEmptyPolynomialsHaveNoFactors) {
    roots_type roots;
    // A count left over from earlier use must be reset, not added to.
    roots.Count = 3;
    Math::Find_Roots(Poly({4.0}), roots);
    EXPECT_EQ(roots.Count, 0);
}

TOOLKIT_TEST(RootFinder, RefusesWhatCannotBeSearched) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Bad {
        const char* legend;
        Polynomium p;
    };
    // Roots near 1e9 lie beyond the window shifts the search allows.
    const std::vector<Bad> cases = {
        {"leading coefficient 0", Poly({0.0, 1.0, 2.0, 3.0})},
        {"infinite coefficient", Poly({1.0, inf, 2.0, 3.0})},
        {"NaN coefficient", Poly({1.0, 2.0, nan, 3.0})},
        {"roots beyond reach", Poly({1.0, -6e9, 11e18, -6e27})},
        {"degree past the array", Polynomium{20, {}}},
    };
    // The last case claims degree 20, which needs 21 coefficients where the array holds 20.
    for (const Bad& c : cases) {
        roots_type roots;
        EXPECT_THROW(Math::Find_Roots(c.p, roots), ToolkitError) << c.legend;
    }
}

TOOLKIT_TEST(RootFinder, MoreThanTwelveFactorsIsRefused) {
    // 13 real roots 0.1 .. 0.9 and -0.1 .. -0.4
    Polynomium p = Poly({1.0});
    // Degree 13 needs 14 coefficients and fits a Polynomium, so what gets refused is the number of
    // factors: thirteen separate real roots cannot share quadratics the way complex pairs do.
    for (int k = 1; k <= 13; ++k) {
        const double root = k <= 9 ? 0.1 * k : -0.1 * (k - 9);
        Math::PolMul(p, Poly({1.0, -root}), p);
    }
    roots_type roots;
    EXPECT_THROW(Math::Find_Roots(p, roots), ToolkitError);
}

}  // namespace
}  // namespace toolkit_test
