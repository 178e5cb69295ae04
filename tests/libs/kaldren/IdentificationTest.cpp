/*
 * Calls SysIdent and UserMeasParm on files in a sandbox and checks both the results and what the
 * calls leave alone. Output arrays are filled with a marker word beforehand, so a word that still
 * holds it shows that nothing was stored there. In the same way the settings start at -1, which
 * tells a value set to 0 from one never reached.
 */
#include <gtest/gtest.h>

#include <array>
#include <bit>

#include "libs/kaldren/kaldren.h"
#include "tests/libs/kaldren/KaldrenRecipes.h"

namespace {

using namespace kaldren_test;
using Four = std::array<std::int32_t, 4>;
using Packed = std::array<std::int32_t, KaldrenPackedRootsWords>;

constexpr std::int32_t kUntouched = 0x55AA55AA;

Packed Untouched() {
    Packed words;
    words.fill(kUntouched);
    return words;
}

float Coefficient(const Packed& words, int factor, int k) {
    // Word 0 counts the factors. Each factor then takes four words, its order and up to three
    // coefficients stored as the bits of a float, so coefficient 1 of factor 1 is in word 2 + 4 +
    // 1 = 7.
    return std::bit_cast<float>(words[2 + 4 * factor + k]);
}

class SysIdentTest : public ::testing::Test {
protected:
    void SetUp() override { sandbox.PutFile("MEASDATA.TXT", kMeasurement); }
    ProjectSandbox sandbox;
    Packed num = Untouched();
    Packed den = Untouched();
};

// The measurement is the noise-free step response of
// 0.02 (z + 0.6) / ((z - 1)(z - 0.6)).
TEST_F(SysIdentTest, RecoversTheKnownPlantFromANoiseFreeMeasurement) {
    EXPECT_EQ(SysIdent(2, num.data(), den.data()), 0);
    ASSERT_EQ(num[0], 1);
    EXPECT_EQ(num[1], 1);
    EXPECT_NEAR(Coefficient(num, 0, 0), 1.0F, 1e-6);
    EXPECT_NEAR(Coefficient(num, 0, 1), 0.6F, 1e-5);
    EXPECT_EQ(num[4], kUntouched);  // a first-order factor uses three of its four words
    ASSERT_EQ(den[0], 2);
    // A factor z - r stores -r as its second coefficient, hence the sign. The factors may come in
    // either order, so the smaller and the larger root are compared.
    const float roots[2] = {-Coefficient(den, 0, 1), -Coefficient(den, 1, 1)};
    EXPECT_NEAR(std::min(roots[0], roots[1]), 0.6F, 1e-5);
    EXPECT_NEAR(std::max(roots[0], roots[1]), 1.0F, 1e-5);
    // Two factors fill words 1 to 8, so word 9 is the first that must stay unwritten.
    EXPECT_EQ(den[9], kUntouched);
}

TEST_F(SysIdentTest, OrderOneHasANumeratorWithoutFactors) {
    SysIdent(1, num.data(), den.data());
    EXPECT_EQ(num[0], 0);
    EXPECT_EQ(num[1], kUntouched);
    EXPECT_EQ(den[0], 1);
}

// Orders the ten differences cannot determine, and missing or singular
// input, leave both arrays as they were.
TEST_F(SysIdentTest, RefusedIdentificationLeavesTheArraysUntouched) {
    struct Case {
        const char* name;
        std::int32_t order;
        std::function<void(ProjectSandbox&)> setup;
    };
    // Order 6 would need twelve coefficients, six above and six below the fraction line, from ten
    // differences. For equal torques the first line, 100.0, is swapped for the second torque's
    // 40.0, which leaves no step between the two measurements.
    const Case cases[] = {
        {"order beyond the differences", 6, [](ProjectSandbox&) {}},
        {"order 0", 0, [](ProjectSandbox&) {}},
        {"no measurement", 2, [](ProjectSandbox& s) { fs::remove(s.Project() / "MEASDATA.TXT"); }},
        {"no project name", 2, [](ProjectSandbox& s) { s.RemoveProjectName(); }},
        {"equal torques", 2,
         [](ProjectSandbox& s) { s.Put("MEASDATA.TXT", "40.0" + s.Get("MEASDATA.TXT").substr(5)); }},
        {"garbage", 2, [](ProjectSandbox& s) { s.Put("MEASDATA.TXT", "\x01\xff garbage\r\n"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case spoils its own sandbox, so one case's damage does not reach the next.
        ProjectSandbox own;
        own.PutFile("MEASDATA.TXT", kMeasurement);
        c.setup(own);
        Packed n = Untouched();
        Packed d = Untouched();
        EXPECT_NE(SysIdent(c.order, n.data(), d.data()), 0);
        EXPECT_EQ(n, Untouched());
        EXPECT_EQ(d, Untouched());
        // A refusal is told by the return value alone; SysIdent leaves no warnings file behind.
        EXPECT_FALSE(fs::exists(own.Current() / "WARNERR.TXT"));
    }
}

TEST(UserMeasParmTest, ReadsUserAndIdentSettingsOfTheRecipe) {
    ProjectSandbox sandbox;
    std::string script = DesignRecipe("ident 3 40 1");
    sandbox.PutRecipe(script.replace(script.find("user 7"), 6, "user 9"));
    std::int32_t user = -1, order = -1, sampleTime = -1, intDiv = -1;
    EXPECT_EQ(UserMeasParm(&user, &order, &sampleTime, &intDiv), 0);
    EXPECT_EQ(user, 9);
    EXPECT_EQ(order, 3);
    EXPECT_EQ(sampleTime, 40);
    EXPECT_EQ(intDiv, 1);
}

TEST(UserMeasParmTest, MissingFilesLeaveWhatWasNotReached) {
    ProjectSandbox sandbox;
    std::int32_t user = -1, order = -1, sampleTime = -1, intDiv = -1;
    UserMeasParm(&user, &order, &sampleTime, &intDiv);  // no recipe
    // Three settings are set to 0 even without a recipe, while the last keeps its -1. Without a
    // project name, as below, not even those three are touched.
    EXPECT_EQ((Four{user, order, sampleTime, intDiv}), (Four{0, 0, 0, -1}));
    sandbox.RemoveProjectName();
    user = order = sampleTime = intDiv = -1;
    UserMeasParm(&user, &order, &sampleTime, &intDiv);
    EXPECT_EQ((Four{user, order, sampleTime, intDiv}), (Four{-1, -1, -1, -1}));
}

TEST(UserMeasParmTest, TruncatedRecipeKeepsTheSettingsReadSoFar) {
    ProjectSandbox sandbox;
    sandbox.PutRecipe(DesignRecipe());
    // The header ends with a zero byte, and 5 * 4 bytes after it are five whole words. The cut
    // falls just before the sample time, which therefore reads 0, and intDiv is never reached.
    const std::string compiled = sandbox.Get("recipe.rcp");
    // The header, then USER 7, a line marker, IDENT and its first argument.
    sandbox.Put("recipe.rcp", compiled.substr(0, compiled.find('\0') + 1 + 5 * 4));
    std::int32_t user = -1, order = -1, sampleTime = -1, intDiv = -1;
    EXPECT_EQ(UserMeasParm(&user, &order, &sampleTime, &intDiv), 0);
    EXPECT_EQ((Four{user, order, sampleTime, intDiv}), (Four{7, 2, 0, -1}));
}

}  // namespace
