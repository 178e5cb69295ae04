#include "tests/libs/toolkit/ToolkitTest.h"

namespace toolkit_test {
namespace {

using Comtypes::ToolkitError;

// Expected values computed independently (numpy polymul / polydiv).
TOOLKIT_TEST(Polynomial, ProductMatchesReference) {
    Polynomium a = Poly({0.5, -1.25, 2.0, 0.75});
    Math::PolMul(a, Poly({2.0, -0.4, 0.3}), a);  // in place
    ExpectCoefficients(a, {1.0, -2.7, 4.65, 0.325, 0.3, 0.225}, 1e-12);
}

TOOLKIT_TEST(Polynomial, QuotientMatchesReferenceAndDropsRemainder) {
    Polynomium q = Poly({1.0, -2.5, 1.7, 0.3, -0.9});
    Math::PolDiv(q, Poly({2.0, 0.6, -0.1}), q);
    ExpectCoefficients(q, {0.5, -1.4, 1.295}, 1e-12);
    EXPECT_EQ(q.Coefficients[3], 0.0);
}

TOOLKIT_TEST(Polynomial, DivisorOfHigherDegreeGivesNegativeDegree) {
    Polynomium q;
    Math::PolDiv(Poly({1.0, 2.0}), Poly({1.0, 0.0, 1.0}), q);
    EXPECT_EQ(q.Degree, -1);
}

TOOLKIT_TEST(Polynomial, DivisorWithLeadingZeroIsRefused) {
    Polynomium q;
    EXPECT_THROW(Math::PolDiv(Poly({1.0, 2.0}), Poly({0.0, 1.0}), q), ToolkitError);
}

TOOLKIT_TEST(Polynomial, ProductPastTwentyCoefficientsIsRefused) {
    Polynomium a = Polynomium::Zero(10);
    a.at(1) = 1.0;
    Polynomium out;
    EXPECT_NO_THROW(Math::PolMul(a, Polynomium::Zero(9), out));
    EXPECT_THROW(Math::PolMul(a, a, out), ToolkitError);
}

TOOLKIT_TEST(Polynomial, AbsSquaredAtComplexPoint) {
    // |z^2 + 1| at z = 1 + j is |1 + 2j| = sqrt(5).
    EXPECT_DOUBLE_EQ(Math::PolyAbs2(1.0, 1.0, Poly({1.0, 0.0, 1.0})), 5.0);
}

TOOLKIT_TEST(Polynomial, DistanceBetweenFactorPoints) {
    // Points -0.5 and 0.3 + 0.4j (z^2 - 0.6z + 0.25), the first not monic.
    EXPECT_NEAR(Math::PolDist(Poly({2.0, 1.0}), Poly({1.0, -0.6, 0.25})), std::hypot(0.8, 0.4),
                1e-12);
    // A quadratic with real roots stands for the midpoint on the axis.
    EXPECT_NEAR(Math::PolDist(Poly({1.0, -1.0, 0.0}), Poly({1.0, 0.0})), 0.5, 1e-12);
}

TOOLKIT_TEST(Polynomial, CoefficientIndexOutsideArrayIsRefused) {
    Polynomium p;
    EXPECT_THROW(p.at(0), ToolkitError);
    EXPECT_THROW(p.at(21), ToolkitError);
}

}  // namespace
}  // namespace toolkit_test
