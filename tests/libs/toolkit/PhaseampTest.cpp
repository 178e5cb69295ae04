/*
 * Checks the angle, phase and amplitude helpers at single points, with values that can be worked
 * out by hand. Angles are in degrees, and a quadratic factor counts as its two complex roots.
 */
#include "libs/toolkit/Phaseamp.h"
#include "tests/libs/toolkit/ToolkitTest.h"

namespace toolkit_test {
namespace {

using Math::Complex;

TOOLKIT_TEST(Phaseamp, AngleFromPointToRoot) {
    EXPECT_NEAR(Phaseamp::AngleDeg({1.0, 0.0}, {0.5, 0.5}), -45.0, 1e-12);
    // The point lies left of and below the root, and the angle is given as 45 + 180 = 225, not as
    // -135.
    EXPECT_NEAR(Phaseamp::AngleDeg({1.0, 0.0}, {1.5, 0.5}), 225.0, 1e-12);
    // Straight above, below or on the root: no division by a zero real part.
    EXPECT_EQ(Phaseamp::AngleDeg({-1.0, 1e-16}, {-1.0, 0.0}), 90.0);
    EXPECT_EQ(Phaseamp::AngleDeg({0.5, -0.2}, {0.5, 0.3}), -90.0);
    EXPECT_EQ(Phaseamp::AngleDeg({0.5, 0.3}, {0.5, 0.3}), 0.0);
}

TOOLKIT_TEST(Phaseamp, PhaseWrapsIntoOneTurnEitherWay) {
    // Whole turns are taken off towards zero: 725 - 720 = 5 and -400 + 360 = -40, while exactly
    // 360 stays.
    EXPECT_DOUBLE_EQ(Phaseamp::WrappedPhase(725.0), 5.0);
    EXPECT_DOUBLE_EQ(Phaseamp::WrappedPhase(360.0), 360.0);
    EXPECT_DOUBLE_EQ(Phaseamp::WrappedPhase(-400.0), -40.0);
    EXPECT_THROW(Phaseamp::WrappedPhase(1e300), Comtypes::ToolkitError);
}

TOOLKIT_TEST(Phaseamp, PairStandsForItsComplexRoots) {
    // z^2 - z + 0.5 has the roots 0.5 +- 0.5j.
    roots_type pair;
    pair.Append(Poly({1.0, -1.0, 0.5}));
    const Complex z{1.0, 0.0};
    EXPECT_NEAR(Phaseamp::AmplitudeAt(z, pair), 0.5, 1e-12);
    EXPECT_NEAR(Phaseamp::PhaseAt(z, pair), 0.0, 1e-12);  // -45 + 45
    roots_type twice = pair;
    twice.at(1) = Poly({2.0, -2.0, 1.0});  // same roots, not monic
    EXPECT_NEAR(Phaseamp::AmplitudeAt({0.0, 1.0}, twice), Phaseamp::AmplitudeAt({0.0, 1.0}, pair),
                1e-12);
}

TOOLKIT_TEST(Phaseamp, QuadraticWithRealRootsIsRefused) {
    roots_type r;
    // The discriminant is 1 - 0.8 = 0.2, so the roots are real and not a complex pair.
    r.Append(Poly({1.0, -1.0, 0.2}));
    EXPECT_THROW(Phaseamp::AmplitudeAt({1.0, 0.0}, r), Comtypes::ToolkitError);
}

}  // namespace
}  // namespace toolkit_test
