#include "tests/libs/toolkit/ToolkitTest.h"

namespace toolkit_test {
namespace {

TOOLKIT_TEST(Prefilter, FirstOrderFitKeepsUnitGainAndMeanDelay) {
    // 0.5 + 0.5 z^-1: mean delay 0.5 samples.
    Polynomium f = Poly({0.5, 0.5});
    Math::FirstOrderFit(f, 1.0);
    ExpectCoefficients(f, {1.5, -0.5}, 1e-15);
    f = Poly({0.25, 0.5, 0.25});  // mean delay 1
    Math::FirstOrderFit(f, 0.5);
    ExpectCoefficients(f, {1.5, -0.5}, 1e-15);
    f = Poly({1.0, -1.0});
    EXPECT_THROW(Math::FirstOrderFit(f, 1.0), Comtypes::ToolkitError);
}

TOOLKIT_TEST(Prefilter, CompensatedPoleMovesIntoPrefilterWithUnitGain) {
    roots_type clPoles;
    clPoles.Append(Poly({1.0, -0.8}));
    clPoles.Append(Poly({1.0, -0.3}));
    const roots_type clZeros;
    Polynomium prefilter = Polynomium::Neutral();
    // Fraction 0.5: w1 = 1, w2 = 0; the pole at 0.78 picks the closed-loop pole 0.8.
    Math::DesignPrefilter(Polynomium::Neutral(), Poly({1.0, -0.78}), clZeros, 0.5F, clPoles,
                          prefilter);
    ExpectCoefficients(prefilter, {5.0, -4.0}, 1e-12);
    // Fraction 0.25 scales the root toward the origin: z - 0.4.
    prefilter = Polynomium::Neutral();
    Math::DesignPrefilter(Polynomium::Neutral(), Poly({1.0, -0.78}), clZeros, 0.25F, clPoles,
                          prefilter);
    ExpectCoefficients(prefilter, {1.0 / 0.6, -0.4 / 0.6}, 1e-12);
}

TOOLKIT_TEST(Prefilter, CompensatedZeroEntersAsFirstOrderFit) {
    // Fraction 0.75: w1 = 1, w2 = 0.5. The closed-loop zero at 0.5 is taken
    // out and fitted: z - 0.5 has mean delay -1, so 0.5 z + 0.5.
    const roots_type clZeros = List({Poly({1.0, 0.9}), Poly({1.0, -0.5})});
    Polynomium prefilter = Polynomium::Neutral();
    Math::DesignPrefilter(Poly({1.0, -0.52}), Polynomium::Neutral(), clZeros, 0.75F, roots_type{},
                          prefilter);
    ExpectCoefficients(prefilter, {0.5, 0.5}, 1e-12);
}

}  // namespace
}  // namespace toolkit_test
