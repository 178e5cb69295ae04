#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/Files.h"
#include "tests/tuning/TuneData.h"
#include "tests/tuning/TuneFixture.h"
#include "tuning/CFilter.h"
#include "tuning/CVelantro_error.h"

namespace tuning_test {
namespace {

struct Plant {
  const char* legend;
  double b0, b1, poleA, poleB;
  float torque;
};

// Five samples of y(i) = b0 u(i) + b1 u(i-1) - a1 y(i-1) - a2 y(i-2) under a
// constant torque, computed in double and stored as float like the averages.
std::vector<float> StepResponse(const Plant& p) {
  const double a1 = -(p.poleA + p.poleB), a2 = p.poleA * p.poleB;
  std::vector<double> y;
  for (int i = 0; i < 5; ++i) {
    const double previous = i >= 1 ? y[i - 1] : 0, beforeThat = i >= 2 ? y[i - 2] : 0;
    y.push_back(p.b0 * p.torque + (i >= 1 ? p.b1 * p.torque : 0) - a1 * previous - a2 * beforeThat);
  }
  return std::vector<float>(y.begin(), y.end());
}

class CFilterFit : public TuneFixture {};

TEST_F(CFilterFit, RecoversASecondOrderPlantFromItsStepResponse) {
  const Plant plants[] = {
      {"slow pole and fast pole", 0.05, 0.04, 0.95, 0.3, 300},
      {"negative second pole", 0.2, 0.1, 0.6, -0.3, 100},
      {"full torque, small gain", 0.004, 0.006, 0.97, 0.5, 1023},
  };
  for (const Plant& p : plants) {
    CFilter filter;
    filter.Calculate(0.82f, 0, 256, MakeData(p.torque, StepResponse(p)), false);
    const double slowPole = std::fabs(p.poleA) < std::fabs(p.poleB) ? p.poleA : p.poleB;
    const double fastPole = p.poleA + p.poleB - slowPole;
    EXPECT_NEAR(filter.B0(), p.b0, 1e-5 * std::fabs(p.b0)) << p.legend;
    EXPECT_NEAR(filter.B1(), p.b1, 1e-4 * std::fabs(p.b1)) << p.legend;
    EXPECT_NEAR(filter.A1(), -(p.poleA + p.poleB), 1e-4) << p.legend;
    EXPECT_NEAR(filter.A2(), p.poleA * p.poleB, 1e-4) << p.legend;
    EXPECT_NEAR(filter.P1(), slowPole, 1e-3) << p.legend;
    EXPECT_NEAR(filter.P2(), fastPole, 1e-3) << p.legend;
  }
}

TEST_F(CFilterFit, SingularThirdOrderOnlyMarksItsFailure) {
  // A velocity that settles after its first sample makes the last two rows of
  // the third-order system equal; the second-order system still has a solution.
  CFilter filter;
  ASSERT_NO_THROW(filter.Calculate(0.82f, 0, 256, MakeData(100, {20, 50, 50, 50, 50}), false));
  EXPECT_TRUE(filter.ThirdOrderFailed());
  EXPECT_NEAR(filter.B0(), 0.2f, 1e-6);
  EXPECT_NE(filter.GetPpar(21), 0.0f);
  EXPECT_NE(ReadFile(ReportPath()).find("3.Order equation system was singular.  \r\n"), std::string::npos);
}

TEST_F(CFilterFit, UnsolvableOrUndefinedDesignsEndWithAnError) {
  struct Case {
    const char* legend;
    Data data;
  };
  Data noCount = MakeData(300, {15, 45, 80, 114, 146});
  noCount[0] = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"no test torque: singular fit", MakeData(0, {15, 45, 80, 114, 146})},
      {"no velocity at all", MakeData(300, {0, 0, 0, 0, 0})},
      // No direct gain (b0 = 0): the design divides by it and would send nan.
      {"first sample still at rest", MakeData(300, {0, 12, 40, 75, 110})},
      {"sample count not a number", noCount},
  };
  for (const Case& c : cases) {
    CFilter filter;
    EXPECT_THROW(filter.Calculate(0.82f, 50, 256, c.data, true), CVelantro_error) << c.legend;
    EXPECT_FALSE(platform::FileExists(ReportPath())) << c.legend << ": a failed calculation writes no report";
  }
}

TEST_F(CFilterFit, SampleCountBeyondTheSeriesIsCutAtTheirEnd) {
  Data data = MakeData(300, {15, 45.75f, 79.91f, 113.85f, 146.54f});
  data[0] = 1000;
  CFilter many;
  ASSERT_NO_THROW(many.Calculate(0.82f, 0, 256, data, false));
  CFilter six;
  six.Calculate(0.82f, 0, 256, MakeData(300, {15, 45.75f, 79.91f, 113.85f, 146.54f}), false);
  // The second-order fit sees only the first four samples either way.
  EXPECT_EQ(many.B0(), six.B0());
  EXPECT_EQ(many.A2(), six.A2());
}

}  // namespace
}  // namespace tuning_test
