/*
 * Checks the filter design against a table of expected words and against arithmetic rules, then
 * checks the quadratic and cubic root finders by themselves. Each design test runs
 * CFilter::Calculate before it reads results through GetPpar and GetVpar. Words lays indexes 5 to
 * 27 of one set out as a vector, and ExpectWords and Sum convert between word index and vector
 * position with the same offset of 5. The root tests call static functions, so they need no
 * calculated filter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <limits>
#include <numeric>
#include <set>
#include <vector>

#include "tests/tuning/TuneData.h"
#include "tests/tuning/TuneFixture.h"
#include "tuning/CFilter.h"

namespace tuning_test {
namespace {

class CFilterDesign : public TuneFixture {
protected:
  // The last argument follows from the level: a case with level 0 passes false and every other
  // level passes true, so a table row needs no switch of its own.
  static void Run(CFilter& filter, const DesignCase& c) {
    filter.Calculate(c.radius, c.level, c.vfactor, MakeData(c.torque, c.samples), c.level != 0);
  }
  static std::vector<float> Words(const CFilter& filter, bool position) {
    std::vector<float> words;
    for (int i = 5; i <= 27; ++i) {
      const auto index = static_cast<std::uint8_t>(i);
      words.push_back(position ? filter.GetPpar(index) : filter.GetVpar(index));
    }
    return words;
  }
  static void ExpectWords(const std::vector<float>& actual, const std::vector<float>& expected, const char* set,
                          const std::string& name) {
    // The length comes from expected, so actual must hold at least as many words; Words returns
    // 23. For indexes 5 to 10 the tolerance is relative but has a floor: a gain of 5 may differ by
    // 1e-4, a gain of 0.3 by 2e-5.
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const int index = static_cast<int>(i) + 5;
      // The gains are floats; every other word is an integer and must match exactly.
      const float tolerance = index <= 10 ? 2e-5f * std::max(1.0f, std::fabs(expected[i])) : 0.0f;
      EXPECT_NEAR(actual[i], expected[i], tolerance) << name << ": " << set << index;
    }
  }
  // Both ends are included. accumulate stops before its end iterator, hence from - 5 but to - 4:
  // Sum(words, 11, 14) adds the elements 6 to 9.
  static float Sum(const std::vector<float>& words, int from, int to) {
    return std::accumulate(words.begin() + (from - 5), words.begin() + (to - 4), 0.0f);
  }
};

TEST_F(CFilterDesign, EveryWordMatchesTheIndependentTable) {
  const std::vector<DesignCase> table = LoadDesignTable();
  // Stops the test if the table loads empty or cut short, since the loop below would then pass
  // with little or nothing compared.
  ASSERT_GE(table.size(), 8u);
  std::set<float> gainWords;
  for (const DesignCase& c : table) {
    CFilter filter;
    Run(filter, c);
    ExpectWords(Words(filter, true), c.ppar, "PPAR", c.name);
    ExpectWords(Words(filter, false), c.vpar, "VPAR", c.name);
    // Collects the expected word, which equals the calculated one if the comparison above held,
    // because index 21 has a tolerance of zero.
    gainWords.insert(c.ppar[21 - 5]);
  }
  // The table reaches both ends of the gain word: a small G and a negative or large one.
  EXPECT_EQ(gainWords.count(32.0f), 1u);
  EXPECT_EQ(gainWords.count(32767.0f), 1u);
}

TEST_F(CFilterDesign, SumsAndLimitsHoldForEveryCase) {
  for (const DesignCase& c : LoadDesignTable()) {
    CFilter filter;
    Run(filter, c);
    const std::vector<float> ppar = Words(filter, true), vpar = Words(filter, false);
    // The summed words are whole numbers held in floats, so the rounding of single coefficients
    // must already be made up inside the group for the total to come out exact.
    EXPECT_EQ(Sum(ppar, 11, 14), 4096) << c.name;
    EXPECT_EQ(Sum(ppar, 17, 20), 16) << c.name;
    EXPECT_EQ(Sum(vpar, 11, 12), 4096) << c.name;
    EXPECT_EQ(Sum(vpar, 17, 18), 16) << c.name;
    EXPECT_EQ(Sum(ppar, 22, 25), 16) << c.name;
    for (int i = 5; i <= 10; ++i) EXPECT_LE(std::fabs(filter.GetPpar(static_cast<std::uint8_t>(i))), 7.999f) << c.name;
    EXPECT_GE(filter.GetPpar(21), 32) << c.name;
    EXPECT_LE(filter.GetPpar(21), 32767) << c.name;
    // Words 21 to 27 are common to both sets, so a change that writes them to one set has to write
    // them to the other.
    for (int i = 21; i <= 27; ++i) {
      const auto index = static_cast<std::uint8_t>(i);
      EXPECT_EQ(filter.GetPpar(index), filter.GetVpar(index)) << c.name << ": index " << i;
    }
  }
}

TEST_F(CFilterDesign, PrefilterWords) {
  const std::vector<float> samples = {14, 40.6f, 68.04f, 93.61f, 116.84f};
  CFilter off;
  off.Calculate(0.82f, 0, 16, MakeData(350, samples), false);
  const float expectedOff[] = {16, 0, 0, 0, 0, 0};
  for (int i = 22; i <= 27; ++i) EXPECT_EQ(off.GetPpar(static_cast<std::uint8_t>(i)), expectedOff[i - 22]);

  // At level 50 the plant drops out: F0 = h, F1 = -2 r h, F2 = r^2 h with h = 1 / (1 - r)^2.
  for (const float r : {0.5f, 0.7f, 0.95f}) {
    CFilter on;
    on.Calculate(r, 50, 16, MakeData(350, samples), true);
    // Calculated in double and truncated toward zero like the words. For r = 0.5, h is 4 and the
    // words are 64, -64 and 16; they add up to 16, the same total as the single word with the
    // prefilter off.
    const double h = 1.0 / ((1.0 - r) * (1.0 - r));
    EXPECT_EQ(on.GetPpar(22), std::trunc(16 * h)) << r;
    EXPECT_EQ(on.GetPpar(23), std::trunc(-32 * r * h)) << r;
    EXPECT_EQ(on.GetPpar(24), std::trunc(16 * r * r * h)) << r;
    EXPECT_EQ(on.GetPpar(26), 0);
    EXPECT_EQ(on.GetVpar(25), on.GetPpar(25));
  }
}

TEST_F(CFilterDesign, IndexesOutsideTheSetsAreZero) {
  CFilter filter;
  filter.Calculate(0.82f, 50, 16, MakeData(350, {14, 40.6f, 68.04f, 93.61f, 116.84f}), true);
  // The two neighbours of the valid range 5 to 27 and the two ends of the 8-bit index.
  for (const int index : {0, 4, 28, 255}) {
    EXPECT_EQ(filter.GetPpar(static_cast<std::uint8_t>(index)), 0.0f) << index;
    EXPECT_EQ(filter.GetVpar(static_cast<std::uint8_t>(index)), 0.0f) << index;
  }
}

// A factor of 0 must design exactly like 1, and 4096 like 256. The low end is compared through the
// position set and the high end through the velocity set.
TEST_F(CFilterDesign, VfactorOutsideItsRangeIsTakenAtTheNearestEnd) {
  const Data data = MakeData(800, {8, 27.6f, 49.38f, 69.94f, 88.24f});
  CFilter zero, one, huge, top;
  zero.Calculate(0.7f, 75, 0, data, true);
  one.Calculate(0.7f, 75, 1, data, true);
  huge.Calculate(0.7f, 75, 4096, data, true);
  top.Calculate(0.7f, 75, 256, data, true);
  for (int i = 5; i <= 27; ++i) {
    const auto index = static_cast<std::uint8_t>(i);
    EXPECT_EQ(zero.GetPpar(index), one.GetPpar(index)) << i;
    EXPECT_EQ(huge.GetVpar(index), top.GetVpar(index)) << i;
  }
}

TEST(CFilterRoots, QuadraticRootsSmallerMagnitudeFirst) {
  struct Case {
    float a, b;
    bool real;
    float first, second;
  };
  // The polynomial is z^2 + a z + b. In the first case d = 2.25 - 2.24 = 0.01, so the roots are
  // (1.5 - 0.1) / 2 = 0.7 and (1.5 + 0.1) / 2 = 0.8.
  const Case cases[] = {
      {-1.5f, 0.56f, true, 0.7f, 0.8f},
      {0.2f, -0.48f, true, 0.6f, -0.8f},
      {0, 1, false, 0, 0},
      {-1.2f, 0.72f, false, 0.6f, 0.6f},  // complex: the common real part twice
      {0, -0.25f, true, -0.5f, 0.5f},     // equal magnitudes: (-a - sqrt d) / 2 first
  };
  for (const Case& c : cases) {
    // No case has a root of 99, so an element that Roots leaves unwritten shows up, also when it
    // returns false.
    float out[2] = {99, 99};
    EXPECT_EQ(CFilter::Roots(c.a, c.b, out), c.real) << c.a << ", " << c.b;
    EXPECT_NEAR(out[0], c.first, 1e-6) << c.a << ", " << c.b;
    EXPECT_NEAR(out[1], c.second, 1e-6) << c.a << ", " << c.b;
  }
}

TEST(CFilterRoots, CubicRootAndTheQuadraticLeft) {
  // (z - t)(z^2 + q1 z + q2) for the root t found; every case has one.
  struct Case {
    const char* legend;
    double root;    // a real root
    double q1, q2;  // the quadratic factor of the other two
  };
  const Case cases[] = {
      {"one sign change in [-10, 10]", 0.9, -0.3, -0.1},
      {"real root and a complex pair", 0.7, 0, 0.25},
      {"two roots inside, one far outside", 250.0, -0.3, -0.18},
      {"two roots inside, one just outside", -12.5, -0.3, 0.02},
  };
  for (const Case& c : cases) {
    // Multiplies the factors out. For root 0.9 with z^2 - 0.3 z - 0.1 this gives a1 = -1.2, a2 =
    // -0.1 + 0.27 = 0.17 and a3 = 0.09.
    const double a1 = c.q1 - c.root, a2 = c.q2 - c.root * c.q1, a3 = -c.root * c.q2;
    float out[3];
    ASSERT_TRUE(CFilter::CubicRoot(static_cast<float>(a1), static_cast<float>(a2), static_cast<float>(a3), out));
    const double t = out[0];
    // Any of the real roots is accepted, so the test puts t back into the cubic instead of
    // comparing it with c.root. The limit grows with the coefficients and with t^2, because float
    // rounding does too.
    const double residual = ((t + a1) * t + a2) * t + a3;
    const double scale = 1 + std::fabs(a1) + std::fabs(a2) + std::fabs(a3);
    EXPECT_LT(std::fabs(residual), 1e-4 * scale * (1 + t * t)) << c.legend << ": t = " << t;
    // Dividing the root out leaves z^2 + out[1] z + out[2] with nothing over.
    EXPECT_NEAR(-t * out[2], a3, 2e-3 * scale) << c.legend;
  }
}

// What counts is that the search returns at all: comparisons with nan are false, so a loop that
// waits for convergence might not end. The contents of out are left unchecked.
TEST(CFilterRoots, CubicWithUndefinedCoefficientsEnds) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (const auto& a : {std::array{nan, 0.0f, 0.0f}, std::array{inf, -inf, 1.0f}, std::array{1e30f, -1e30f, 1e30f}}) {
    float out[3];
    EXPECT_TRUE(CFilter::CubicRoot(a[0], a[1], a[2], out));
  }
}

}  // namespace
}  // namespace tuning_test
