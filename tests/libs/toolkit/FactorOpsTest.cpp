/*
 * Checks the operations on lists of polynomial factors: multiplying them out, cancelling zeros
 * against poles, moving factors into a product, and testing stability and sign. A factor stands
 * for a point in the z plane, and nearness means the distance between such points. Factors and
 * coefficients count from 1, with the highest power first. RemoveRoot, Reduce and SplitOut change
 * the caller's lists in place.
 */
#include "tests/libs/toolkit/ToolkitTest.h"

namespace toolkit_test {
namespace {

using Comtypes::ToolkitError;

TOOLKIT_TEST(FactorOps, MulRootsScalesTheProduct) {
    Polynomium out;
    Math::MulRoots(2.0F, List({Poly({1.0, -0.5}), Poly({1.0, 0.0, 0.25})}), out);
    ExpectCoefficients(out, {2.0, -1.0, 0.5, -0.25}, 0.0);
    // An empty list is an empty product, so the gain alone comes out.
    Math::MulRoots(3.0F, roots_type{}, out);
    ExpectCoefficients(out, {3.0}, 0.0);
}

TOOLKIT_TEST(FactorOps, RemoveRootClosesTheGap) {
    roots_type r = List({Poly({1.0, 1.0}), Poly({1.0, 2.0}), Poly({1.0, 3.0})});
    // Position 0 removes nothing and does not throw, whereas 3 throws below once two factors are
    // left.
    Math::RemoveRoot(r, 0);
    EXPECT_EQ(r.Count, 3);
    Math::RemoveRoot(r, 2);
    ASSERT_EQ(r.Count, 2);
    EXPECT_EQ(r.at(2).at(2), 3.0);
    EXPECT_THROW(Math::RemoveRoot(r, 3), ToolkitError);
}

TOOLKIT_TEST(FactorOps, ReduceCancelsCoincidingRealPair) {
    roots_type zeros = List({Poly({1.0, 0.9}), Poly({1.0, -0.5})});
    roots_type poles = List({Poly({1.0, -0.2}), Poly({1.0, -0.5}), Poly({1.0, -0.95})});
    // The nearest pair goes, here 0.5 against 0.5, and true says that their distance is below the
    // tolerance.
    EXPECT_TRUE(Math::Reduce(zeros, poles, 1e-6F));
    ASSERT_EQ(zeros.Count, 1);
    EXPECT_EQ(zeros.at(1).at(2), 0.9);
    ASSERT_EQ(poles.Count, 2);
    EXPECT_EQ(poles.at(1).at(2), -0.2);
    EXPECT_EQ(poles.at(2).at(2), -0.95);
}

TOOLKIT_TEST(FactorOps, ReduceRemovesNearestPairEvenWithToleranceZero) {
    roots_type zeros = List({Poly({1.0, -0.5})});
    roots_type poles = List({Poly({1.0, -0.5}), Poly({1.0, 0.3})});
    // Distance 0 is not below tolerance 0, hence false, yet the pair is taken out all the same:
    // the result tells how near it was, not whether anything was cancelled.
    EXPECT_FALSE(Math::Reduce(zeros, poles, 0.0F));
    EXPECT_EQ(zeros.Count, 0);
    ASSERT_EQ(poles.Count, 1);
    EXPECT_EQ(poles.at(1).at(2), 0.3);
}

TOOLKIT_TEST(FactorOps, ReduceAgainstAPairKeepsItsOtherRoot) {
    // Zero pair 0.5 +- 0.1j against the real pole 0.52: the zero list keeps
    // z + (0.52 - 2 * 0.5); the pole goes.
    roots_type zeros = List({Poly({1.0, -1.0, 0.26})});
    roots_type poles = List({Poly({1.0, -0.52})});
    EXPECT_FALSE(Math::Reduce(zeros, poles, 0.05F));  // distance about 0.102
    ASSERT_EQ(zeros.Count, 1);
    // The pair's roots add up to 1.0, so taking away 0.52 leaves a real root at 0.48.
    ExpectCoefficients(zeros.at(1), {1.0, 0.52 - 1.0}, 1e-6);
    EXPECT_EQ(poles.Count, 0);
}

TOOLKIT_TEST(FactorOps, ReduceRefusesListsOutsideItsTable) {
    roots_type empty;
    roots_type one = List({Poly({1.0, -0.5})});
    roots_type eleven;
    for (int k = 0; k < 11; ++k) {
        eleven.Append(Poly({1.0, 0.01 * k}));
    }
    EXPECT_THROW(Math::Reduce(empty, one, 1.0F), ToolkitError);
    EXPECT_THROW(Math::Reduce(one, empty, 1.0F), ToolkitError);
    EXPECT_THROW(Math::Reduce(eleven, one, 1.0F), ToolkitError);
}

TOOLKIT_TEST(FactorOps, SplitOutTakesTwoRealFactorsNearerThanAnyPair) {
    roots_type r = List({Poly({1.0, -0.9, 0.5}), Poly({1.0, -0.3}), Poly({1.0, -0.35})});
    Polynomium product = Poly({2.0});
    // Target z^2 - 0.65z + 0.1: point 0.325; the real pair's midpoint is exact.
    Math::SplitOut(Poly({1.0, -0.65, 0.1}), r, product);
    ASSERT_EQ(r.Count, 1);
    EXPECT_EQ(r.at(1).Degree, 2);
    // The factors taken are the list's own, not the target: 2 * 0.3 * 0.35 = 0.21, where the
    // target would give 2 * 0.1 = 0.2.
    ExpectCoefficients(product, {2.0, -1.3, 0.21}, 1e-12);
}

TOOLKIT_TEST(FactorOps, SplitOutOfFirstOrderTarget) {
    roots_type r = List({Poly({1.0, -0.9, 0.5}), Poly({1.0, -0.3}), Poly({1.0, 0.6})});
    Polynomium product = Polynomium::Neutral();
    // The target root is -0.5; -0.6 lies 0.1 away and 0.3 lies 0.8 away, so z + 0.6 moves from the
    // list into the product.
    Math::SplitOut(Poly({1.0, 0.5}), r, product);
    ASSERT_EQ(r.Count, 2);
    ExpectCoefficients(product, {1.0, 0.6}, 0.0);
    // No first-order factor left near or far: a target of degree 3 finds nothing.
    Math::SplitOut(Poly({1.0, 0.0, 0.0, 0.0}), r, product);
    EXPECT_EQ(r.Count, 2);
    ExpectCoefficients(product, {1.0, 0.6}, 0.0);
}

TOOLKIT_TEST(FactorOps, FindOscPicksNearestPairOrDefault) {
    const roots_type r = List({Poly({1.0, -0.9}), Poly({1.0, -1.2, 0.61}), Poly({1.0, 0.2, 0.5})});
    Polynomium found;
    // The target is at 0.5 +- 0.5j, and 0.6 +- 0.5j is nearer to it than -0.1 +- 0.7j. With no
    // pair in the list, the second call gives z^2.
    Math::FindOsc(Poly({1.0, -1.0, 0.5}), r, found);
    ExpectCoefficients(found, {1.0, -1.2, 0.61}, 0.0);
    Math::FindOsc(Poly({1.0, -1.0, 0.5}), List({Poly({1.0, -0.9})}), found);
    ExpectCoefficients(found, {1.0, 0.0, 0.0}, 0.0);
}

TOOLKIT_TEST(FactorOps, StabilityAndSignChecks) {
    // The limit on the radius lies a little above 1: 1.0005 passes and 1.002 does not.
    EXPECT_FALSE(Math::WarnErr(Poly({1.0, 1.0005})));
    EXPECT_TRUE(Math::WarnErr(Poly({1.0, 1.002})));
    EXPECT_TRUE(Math::WarnErr(Poly({1.0, -0.2, 1.01})));   // pair of radius^2 1.01
    EXPECT_FALSE(Math::WarnErr(Poly({1.0, -1.0, 0.5, -0.05})));
    EXPECT_FALSE(Math::WarnErr(Poly({5.0})));
    // The sum of the coefficients is the value at z = 1, which must be above 0 to pass; 1 - 1.5 +
    // 0.51 = 0.01 is.
    EXPECT_TRUE(Math::SignErr(Poly({1.0, -1.5, 0.5})));    // sums to exactly 0
    EXPECT_TRUE(Math::SignErr(Poly({-0.5})));
    EXPECT_FALSE(Math::SignErr(Poly({1.0, -1.5, 0.51})));
}

}  // namespace
}  // namespace toolkit_test
