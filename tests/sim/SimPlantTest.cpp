/*
 * Checks the simulated motor first on its own, then through a simulated controller. The unit tests
 * compare counts, overflow and currents with values worked out from the lag and the current-loop
 * model. The controller tests fit the same motor with SetPlant, send command lines and expect
 * replies built from a second SimPlant with equal settings, so they check how commands reach the
 * plant, not its arithmetic again.
 */
#include "tests/sim/SimPlant.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/sim/SimKdv2x.h"
#include "tests/sim/SimSaid.h"
#include "tests/support/TestClock.h"

namespace sim {
namespace {

// Torque 511 settles at 255.5 counts per ms, above the limit of 150, so its overflow depends on
// the length of the test.
constexpr SimPlant::Motor kMotor{0.5, 20.0, 150.0};

// The torque, then the samples.
std::string Lines(int torque, const std::vector<long long>& samples) {
  std::string text = "DATA1=" + std::to_string(torque) + "\r";
  // The torque takes DATA1, so samples[0] is DATA2 and the number runs two ahead of the index.
  for (std::size_t i = 0; i < samples.size(); ++i)
    text += "DATA" + std::to_string(i + 2) + "=" + std::to_string(samples[i]) + "\r";
  return text;
}

TEST(SimPlant, TheCountsPerSampleRiseFromTheLagToTheSteadyVelocity) {
  const SimPlant plant(kMotor);
  const std::vector<long long> samples = plant.Samples(511, 201, 2.0);
  ASSERT_EQ(samples.size(), 201u);
  // 255.5 counts/ms x (2 ms - 20 ms x (1 - e^-0.1)) for the first; 2 ms at 255.5 counts/ms at the end.
  EXPECT_EQ(samples[0], 25);
  EXPECT_EQ(samples[200], 511);
  for (std::size_t i = 1; i < samples.size(); ++i) EXPECT_GE(samples[i], samples[i - 1]) << i;
  EXPECT_EQ(plant.Samples(0, 6, 2.0), std::vector<long long>(6, 0));
  EXPECT_EQ(plant.Samples(511, 6, 1.0).size(), 6u);
  EXPECT_LT(plant.Samples(511, 6, 1.0)[5], samples[5]) << "a shorter sample moves fewer counts";
}

TEST(SimPlant, OverflowsWhenTheVelocityReachedPassesTheLimit) {
  const SimPlant plant(kMotor);
  // After 12 ms the velocity is 45 % of its steady value: 230 counts/ms at 1023, 115 at 511.
  EXPECT_TRUE(plant.Overflows(1023, 6, 2.0));
  EXPECT_FALSE(plant.Overflows(511, 6, 2.0));
  // 402 ms is about twenty time constants, so the velocity is practically 255.5 and past 150.
  EXPECT_TRUE(plant.Overflows(511, 201, 2.0)) << "a longer test gets nearer the steady velocity";
}

// The current loop answers as the corrected model its library fits: the third current is
// c (2.2 d + 3.44) U at IntDiv 1 (d = 8) and c (2 d + 3) U at IntDiv 4 (d = 2).
TEST(SimPlant, TheCurrentStepFollowsTheCurrentLoopModelOfItsIntDiv) {
  struct Case {
    int intDiv;
    double gain, step, third;
  };
  // The third currents: 1 x (2.2 x 8 + 3.44) x 2 = 42.08 and 2 x (2 x 2 + 3) x 1 = 14.
  for (const Case c : {Case{1, 1.0, 2.0, 42.08}, Case{4, 2.0, 1.0, 14.0}}) {
    SCOPED_TRACE(c.intDiv);
    SimPlant::Motor motor;
    motor.currentGain = c.gain;
    motor.currentStep = c.step;
    const std::vector<double> currents = SimPlant(motor).CurrentSamples(c.intDiv);
    ASSERT_EQ(currents.size(), 4u);
    EXPECT_DOUBLE_EQ(currents[0], c.gain * c.step);
    EXPECT_NEAR(currents[2], c.third, 1e-9);
  }
}

class SimPlantOnKdv2x : public ::testing::Test {
protected:
  testing_support::TestClock clock;
  SimKdv2x kdv;
};

TEST_F(SimPlantOnKdv2x, WithoutAPlantTheStepTestsAnswerAsPlainCommands) {
  Talk(kdv, {{"TTQ=511", "OK\r"}, {"TUNE3=6", "OK\r"}, {"DATA", "OK\r"}});
}

TEST_F(SimPlantOnKdv2x, AStepTestAnswersTheSamplesAtTheHeldTorqueAndSampleTime) {
  kdv.SetPlant(kMotor);
  const SimPlant plant(kMotor);
  // An overflowing test leaves DATA as empty as it was before the first test.
  Talk(kdv, {{"DATA", ""}, {"STIME=2.0", "OK\r"}, {"TTQ=1023", "OK\r"}, {"TUNE3=6", "TUNE3=-1\r"}, {"DATA", ""}});
  Talk(kdv, {{"TTQ=511", "OK\r"}, {"TUNE3=6", "TUNE3=0\r"}});
  // TUNE3=6 yields the torque and five samples, DATA1 to DATA6, which is why DATA7 below is out of
  // range.
  EXPECT_EQ(Said(kdv, "DATA"), Lines(511, plant.Samples(511, 5, 2.0)));
  EXPECT_EQ(Said(kdv, "DATA3"), "DATA3=" + std::to_string(plant.Samples(511, 5, 2.0)[1]) + "\r");
  Talk(kdv, {{"DATA7", "E11:Index out of range\r"}, {"TUNE3=0", "E12:Value out of range\r"},
             {"TUNE3=202", "E12:Value out of range\r"}, {"TTQ=1024", "E12:Value out of range\r"},
             {"TTQ", "TTQ=511\r"}});

  Talk(kdv, {{"TTQ=100", "OK\r"}, {"STIME=1.0", "OK\r"}, {"TUNE3=201", "TUNE3=0\r"}});
  EXPECT_EQ(Said(kdv, "DATA"), Lines(100, plant.Samples(100, 200, 1.0)));
}

TEST_F(SimPlantOnKdv2x, TheCurrentStepTestMeasuresTheLoopAsTheControllerIsSetUp) {
  kdv.SetPlant(kMotor);
  Talk(kdv, {{"PR=1000", "OK\r"}, {"POL=4", "OK\r"}, {"MAXFREQ=2", "OK\r"}, {"CB2=1", "OK\r"}, {"TUNE4", "OK\r"}});
  // kMotor keeps the default current settings, so the step in DATA1 is 2.00.
  const std::vector<double> currents = SimPlant(kMotor).CurrentSamples(4);
  std::string expected = "DATA1=2.00\rDATA2=3\rDATA3=2000\rDATA4=4\r";
  for (std::size_t i = 0; i < currents.size(); ++i) {
    char line[32];
    std::snprintf(line, sizeof line, "DATA%zu=%.2f\r", i + 5, currents[i]);
    expected += line;
  }
  EXPECT_EQ(Said(kdv, "DATA"), expected);
}

TEST_F(SimPlantOnKdv2x, TheTestsOwnAnswerStillComesFirst) {
  kdv.SetPlant(kMotor);
  // The plant would answer TUNE3=0 here, since torque 1 settles at 0.5 counts per ms; the -1 shows
  // that the scripted reply wins.
  kdv.Reply("TUNE3=", {"TUNE3=-1"});
  kdv.Reply("DATA", {"DATA1=7"});
  Talk(kdv, {{"TTQ=1", "OK\r"}, {"TUNE3=6", "TUNE3=-1\r"}, {"DATA", "DATA1=7\r"}});
}

}  // namespace
}  // namespace sim
