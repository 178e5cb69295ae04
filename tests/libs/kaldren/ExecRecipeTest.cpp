/*
 * Runs whole recipes through Exec_Recipe in a sandboxed project folder and reads back the files
 * that the run wrote. The whole-run tests share one design for a known plant and compare it with
 * precomputed values; the later tests change the measurement, the recipe or the arguments and look
 * at the effect of that change. Measurement and recipe must be in the sandbox before the run.
 * Calculated decimals are parsed and compared within a tolerance, while parameter words and fixed
 * lines must match exactly.
 */
#include <gtest/gtest.h>

#include <complex>
#include <sstream>

#include "tests/libs/kaldren/ExpectedRun.h"
#include "tests/libs/kaldren/KaldrenRecipes.h"

namespace {

using namespace kaldren_test;
namespace ex = kaldren_expected;

// Reading stops at the first token that is no number. Line breaks count as white space, so a whole
// file can be passed as well as one line, and an empty string gives an empty vector.
std::vector<double> Numbers(const std::string& line) {
    std::istringstream in(line);
    std::vector<double> values;
    for (double v; in >> v;) {
        values.push_back(v);
    }
    return values;
}

// The line after `heading` and the empty line that follows it.
std::string LineAfter(const std::vector<std::string>& lines, const std::string& heading, int skip = 2) {
    for (std::size_t i = 0; i + skip < lines.size(); ++i) {
        if (lines[i] == heading) {
            return lines[i + skip];
        }
    }
    ADD_FAILURE() << "no line " << heading;
    return "";
}

// |D(z) + N(z)|: zero where the loop of the root-locus file closes a pole.
double ClosedLoopAt(const std::vector<double>& num, const std::vector<double>& den, std::complex<double> z) {
    // Both sums use Horner's scheme with the highest power first: 1, -1.6, 0.8 becomes (1 z - 1.6)
    // z + 0.8. Each polynomial is evaluated on its own, so the two may differ in length.
    std::complex<double> n = 0.0, d = 0.0;
    for (double c : num) n = n * z + c;
    for (double c : den) d = d * z + c;
    return std::abs(n + d);
}

template <std::size_t N>
void ExpectNear(const std::vector<double>& actual, const std::array<double, N>& expected, double tolerance) {
    // A wrong count ends the helper here, before an index could run past the shorter list.
    ASSERT_EQ(actual.size(), N);
    for (std::size_t i = 0; i < N; ++i) {
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "value " << i;
    }
}

// One run of the test design on the known plant, its files checked against
// values computed independently (tests/fixtures/libs/kaldren/expected.py).
class WholeRunTest : public ::testing::Test {
protected:
    // The run happens once for each test, after both inputs are in place. The report is read at
    // once, so a later run in the same test does not change the copy kept here.
    void SetUp() override {
        sandbox.PutFile("MEASDATA.TXT", kMeasurement);
        sandbox.PutRecipe(DesignRecipe());
        flags = RunRecipe();
        report = Lines(sandbox.Get("REPORT.TXT"));
    }
    ProjectSandbox sandbox;
    // Starts at a value other than 0, so that flags never assigned cannot pass for a run without
    // errors.
    std::uint16_t flags = 0xFFFF;
    std::vector<std::string> report;
};

TEST_F(WholeRunTest, ParameterWordsMatchTheIndependentDesign) {
    EXPECT_EQ(flags, 0);
    const std::vector<std::int32_t> words = ReadWords(sandbox.Project() / "PARAMS.BIN");
    // Comparing whole vectors checks the number of words along with their values.
    EXPECT_EQ(words, std::vector<std::int32_t>(ex::Words.begin(), ex::Words.end()));
}

TEST_F(WholeRunTest, ReportHoldsTheMeasurementAndTheDesign) {
    // These lines may stand anywhere in the report, but each must match as a whole line, padding
    // included.
    for (const char* line : {"REPORT FILE FOR RECIPE TUNING:", "USER = 7", "Defined System Order = 2",
                             "Used T_SOLL by measurement 1:   100.0", "Used OutLoopDiv by measurement: 4",
                             "Used IntDiv by measurement: 1", "Used PeakCurrent by measurement:  12.5 A",
                             "Used AC-Bandwidth by measurement: 400 Hz", "Torque1 - Torque2:    60.0",
                             "FILTERORDER = 2", "KVOUT = 2400", "GEAR1 = 256"}) {
        EXPECT_NE(std::find(report.begin(), report.end(), line), report.end()) << line;
    }
    EXPECT_EQ(report[1], "PROJECT: " + sandbox.Project().string());
    ExpectNear(Numbers(LineAfter(report, "TOTAL FILTER POLES: 2")), ex::TotalPoles, 2e-6);
    ExpectNear(Numbers(LineAfter(report, "NUMBER OF FORWARD ZEROES: 1:")), ex::ForwardZeros, 2e-6);
    // The sixteenths of a line add up to 16: here 57 - 41, and 32 - 16 for the prefilter. The
    // prefilter comes from the recipe's 1 -0.5, which divided by its sum 0.5 is 2 -1, or 32 -16 in
    // sixteenths.
    EXPECT_EQ(LineAfter(report, "BACKWARD ZEROES * 16:"), "          57         -41");
    EXPECT_EQ(LineAfter(report, "PREFILTER * 16:"), "          32         -16");
    const std::vector<std::string> tail(report.end() - 4, report.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"No Errors or Warnings.", "", "",
                                              "************************  E N D  ************************"}));
}

TEST_F(WholeRunTest, WarningsFileSaysNothingWasReported) {
    const std::vector<std::string> lines = Lines(sandbox.Warnings());
    ASSERT_EQ(lines.size(), 7U);
    EXPECT_EQ(lines[0], "**************** WARNINGS / ERRORS *******************");
    EXPECT_EQ(lines[2], "PROJECT: " + sandbox.Project().string());
    // Date and time change from run to run, so just the start of these two lines is compared;
    // rfind with position 0 tests for a prefix.
    EXPECT_EQ(lines[3].rfind("DATE: ", 0), 0U);
    EXPECT_EQ(lines[4].rfind("TIME: ", 0), 0U);
    EXPECT_EQ(lines[5], "No Errors or Warnings.");
    EXPECT_EQ(report.back(), "************************  E N D  ************************");
}

TEST_F(WholeRunTest, RootLocusFileHoldsTheOpenLoopAndItsClosedLoopHasThePlacedPoles) {
    const std::vector<double> values = Numbers(sandbox.Get("ROOTLOCI.TXT"));
    // The file holds degree 3 and its four coefficients, then degree 4 and its five: 1 + 4 + 1 + 5
    // = 11 numbers. The slices below rely on this count.
    ASSERT_EQ(values.size(), 11U);
    EXPECT_EQ(values[0], 3);
    EXPECT_EQ(values[5], 4);
    const std::vector<double> num(values.begin() + 1, values.begin() + 5);
    const std::vector<double> den(values.begin() + 6, values.end());
    ExpectNear(num, ex::RootLociNum, 1e-7);
    ExpectNear(den, ex::RootLociDen, 1e-7);
    // This check does not lean on the expected coefficients: each placed pole must be a root of D
    // + N as read from the file, which ties numerator and denominator together.
    for (std::size_t r = 0; r < ex::PlacedRe.size(); ++r) {
        const std::complex<double> z(ex::PlacedRe[r], ex::PlacedIm[r]);
        EXPECT_LT(ClosedLoopAt(num, den, z), 1e-6) << "closed-loop pole " << z;
    }
}

TEST_F(WholeRunTest, PhaseAmpFileIsTheClosedLoopResponse) {
    const std::vector<std::string> lines = Lines(sandbox.Get("PHASEAMP.TXT"));
    ASSERT_EQ(lines.size(), 46U);
    EXPECT_EQ(lines[1], "FASE-, AMPLITUDE-KARAKTERISTIK");
    // The rows start at index 5, so the 46 lines leave room for up to 41 of them. The trace prints
    // the row that failed.
    for (std::size_t i = 0; i < ex::PhaseAmp.size(); ++i) {
        SCOPED_TRACE(lines[5 + i]);
        const std::vector<double> v = Numbers(lines[5 + i]);
        ASSERT_EQ(v.size(), 3U);
        EXPECT_NEAR(v[0], ex::PhaseAmp[i][0], 0.051);
        EXPECT_NEAR(v[1], ex::PhaseAmp[i][1], 2e-5);
        EXPECT_NEAR(v[2], ex::PhaseAmp[i][2], 0.011);
    }
}

TEST_F(WholeRunTest, ASecondRunGivesTheSameResult) {
    // SetUp has already made the first run, so this one meets the files and the library state that
    // it left. The parameters must come out the same byte for byte.
    const std::string params = sandbox.Get("PARAMS.BIN");
    EXPECT_EQ(RunRecipe(), 0);
    EXPECT_EQ(sandbox.Get("PARAMS.BIN"), params);
}

}  // namespace

namespace {

// The measurement with every bin sum scaled: the same plant with `gain`
// times its gain.
std::string ScaledMeasurement(double gain) {
    std::vector<std::string> lines = Lines(ReadText(kMeasurement));
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The first eight lines are the header and stay as they are; the sums begin at index 8.
        // to_string writes six decimals, so the scaled sums are rounded to that.
        text += (i >= 8 ? std::to_string(std::stod(lines[i]) * gain) : lines[i]) + "\r\n";
    }
    return text;
}

struct KvoutCase {
    const char* name;
    // Factor applied to the bin sums of the measurement, which scales the identified plant by as
    // much.
    double plantGain;
    // Text that takes the place of the 1 after adjkvout. 0.015625 is 1/64, so it asks for 64 times
    // the usual KVOUT: 2400 * 64 = 153600, which is cut to 32000.
    const char* target;
    // Fourth argument of Exec_Recipe: 1 applies the whole correction and 0 none, though the
    // warning appears in both cases.
    float overflowCorrection;
    std::vector<std::string> lines;  // in WARNERR.TXT, in this order
    // At a thousand times the gain KVOUT is 2400 / 1000 = 2.4, stored as 2 when uncorrected. The
    // correction by 10.47 makes it 25.1, stored as 25, and takes GEAR1 from 256 to 24.5, stored as
    // 24.
    std::int32_t kvout;
    std::int32_t gear1;
};

// KVOUT 2400 at plant gain 1 (the whole-run design). A thousand times the
// gain makes the forward coefficient 0.0063, below 0.06: a follow-error
// overflow, KVOUT raised by 0.066 / 0.0063 and GEAR1 lowered by as much.
const KvoutCase kKvoutCases[] = {
    {"overflow corrected fully", 1000.0, "1", 1.0F,
     {"WARNING: Follow-error overflow expected: ", "     Overflow Correction Factor =  1.00",
      "     KVOUT increased by factor:  10.47", "     GEAR1 reduced from    256 to     24"},
     25, 24},
    {"overflow not corrected", 1000.0, "1", 0.0F,
     {"WARNING: Follow-error overflow expected: ", "     Overflow Correction Factor =  0.00",
      "     KVOUT increased by factor:   1.00", "     GEAR1 reduced from    256 to    256"},
     2, 256},
    {"KVOUT truncated", 1.0, "0.015625", 1.0F,
     {"ERROR: KVOUT =     153600.0  ( TRUNCATED TO 32000 )"}, 32000, 256},
};

TEST(KvoutTest, FollowErrorOverflowAndTruncationAreReported) {
    for (const KvoutCase& c : kKvoutCases) {
        SCOPED_TRACE(c.name);
        ProjectSandbox sandbox;
        sandbox.Put("MEASDATA.TXT", ScaledMeasurement(c.plantGain));
        std::string script = DesignRecipe();
        // The 10 characters are exactly "adjkvout 1". If DesignRecipe no longer held that text,
        // find would give npos and replace would throw.
        sandbox.PutRecipe(script.replace(script.find("adjkvout 1"), 10, std::string("adjkvout ") + c.target));
        // The flags stay 0 for the warnings and for the truncation error alike, so the text in
        // WARNERR.TXT is what tells these cases from a clean run.
        EXPECT_EQ(Exec_Recipe(0, 0, 0.5F, c.overflowCorrection, 256), 0);
        const std::vector<std::string> lines = Lines(sandbox.Warnings());
        auto at = std::find(lines.begin(), lines.end(), c.lines.front());
        ASSERT_NE(at, lines.end()) << sandbox.Warnings();
        // Starting at the first expected line, the others must follow directly and in order, with
        // nothing between them.
        EXPECT_EQ(std::vector<std::string>(at, at + c.lines.size()), c.lines);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "No Errors or Warnings."), 0);
        const std::vector<std::int32_t> words = ReadWords(sandbox.Project() / "PARAMS.BIN");
        EXPECT_EQ(words.at(17), c.kvout);
        EXPECT_EQ(words.at(29), c.gear1);
    }
}

TEST(KvoutTest, RecipeWithoutTargetKeepsKvout1024) {
    ProjectSandbox sandbox;
    sandbox.PutFile("MEASDATA.TXT", kMeasurement);
    std::string script = DesignRecipe();
    // Eleven characters include the line end, so the command goes away without leaving an empty
    // line.
    sandbox.PutRecipe(script.erase(script.find("adjkvout 1\n"), 11));
    EXPECT_EQ(RunRecipe(), 0);
    EXPECT_TRUE(Contains(sandbox.Get("REPORT.TXT"), "\r\nKVOUT = 1024\r\n"));
    EXPECT_EQ(ReadWords(sandbox.Project() / "PARAMS.BIN").at(17), 1024);
}

}  // namespace

namespace {

// Two step measurements (torques 100 and 40) of the plant
// 0.02 (z + 0.6) / (z^2 - 1.6 z + 0.8), whose poles 0.8 +- 0.4j oscillate.
std::string OscillatingPlantMeasurement() {
    // Eight header lines come first, with the two torques at the top; the ten sums for each torque
    // follow, in the same order.
    std::string text = "100.0\r\n40.0\r\n4\r\n1\r\n12.5\r\n2\r\n0\r\n0\r\n";
    for (double torque : {100.0, 40.0}) {
        double y1 = 0.0, y2 = 0.0;
        for (int k = 1; k <= 10; ++k) {
            // This is the plant as a difference equation, with 0.02 * 0.6 = 0.012 for the input
            // two steps back. The torque starts at step 0, so that term counts from k = 2. For
            // torque 100 the first values are 2 and 1.6 * 2 + 2 + 1.2 = 6.4.
            const double y = 1.6 * y1 - 0.8 * y2 + 0.02 * torque + (k >= 2 ? 0.012 * torque : 0.0);
            y2 = y1;
            y1 = y;
            char line[64];
            // Seventeen significant digits carry a double through text unchanged, so the
            // identification gets data free of rounding noise.
            std::snprintf(line, sizeof line, "%.17g\r\n", y);
            text += line;
        }
    }
    return text;
}

// DAMPOSC takes the plant's pair nearest to its target and places it with
// its radius scaled: 0.8 +- 0.4j by 0.9 gives 0.72 +- 0.36j.
TEST(DampOscTest, PlacesThePlantsPairWithItsRadiusScaled) {
    ProjectSandbox sandbox;
    sandbox.Put("MEASDATA.TXT", OscillatingPlantMeasurement());
    // The target z^2 - 1.5 z + 0.7 has the roots 0.75 +- 0.37j, close to the plant's own pair but
    // not equal to it. The result therefore shows whether the plant's pair or the target was
    // placed.
    sandbox.PutRecipe("user 1\nident 2 40 1\nfilter 2\nplacep 1 -1\ndamposc 1 -1.5 0.7 0.9\n"
                      "placer 1 -0.5\nplacer 1 -0.4\nsolve\nsplit 1 -1.5 0.6\nend\n");
    // Just bit 0x020, the one a failed run sets, has to be clear; this test makes no demand on the
    // other flags.
    EXPECT_EQ(RunRecipe() & 0x020, 0) << sandbox.Warnings();
    const std::vector<double> values = Numbers(sandbox.Get("ROOTLOCI.TXT"));
    ASSERT_EQ(values.size(), 11U);
    const std::vector<double> num(values.begin() + 1, values.begin() + 5);
    const std::vector<double> den(values.begin() + 6, values.end());
    // The two placer commands give the factors z - 0.5 and z - 0.4. With the scaled pair that
    // makes four poles, as many as the denominator of degree 4 allows.
    for (const std::complex<double> z : {std::complex<double>(0.72, 0.36), std::complex<double>(0.72, -0.36),
                                         std::complex<double>(0.5, 0.0), std::complex<double>(0.4, 0.0)}) {
        EXPECT_LT(ClosedLoopAt(num, den, z), 1e-5) << "closed-loop pole " << z;
    }
}

// A prefilter of nearly 0 z^19 + z^18 + ... + z - 18 once normalised: its
// eighteen sixteenths of about 8e8 each sum to far beyond 32 bits, and the
// last value must still bring the line to 16.
TEST(SixteenthsTest, HugeCoefficientsStillAddUpTo16) {
    ProjectSandbox sandbox;
    sandbox.PutFile("MEASDATA.TXT", kMeasurement);
    std::string ramp = "queltm";
    for (int k = 1; k <= 18; ++k) {
        ramp += ' ';
        ramp += std::to_string(k);
    }
    // Multiplying 1, 2, ... 18 by z - 1 leaves eighteen ones and a final -18, whose sum is 0. The
    // tiny leading factor lifts the sum to 171 * 1.17e-10, about 2e-8, and dividing by that makes
    // each sixteenth about 16 / 2e-8 = 8e8.
    std::string script = DesignRecipe("ident 2 40 1", "", ramp + "\nqueltm 0.000000000117 1 -1\n");
    // The design's own prefilter command is taken out, so that the two queltm lists alone form the
    // prefilter.
    sandbox.PutRecipe(script.erase(script.find("queltp 1 -0.5\n"), 14));
    RunRecipe();
    const std::vector<double> values = Numbers(LineAfter(Lines(sandbox.Get("REPORT.TXT")), "PREFILTER * 16:"));
    ASSERT_EQ(values.size(), 20U) << sandbox.Get("REPORT.TXT");
    // Whole numbers of this size are exact in a double, so the sum can be compared with 16 without
    // a tolerance.
    double sum = 0.0;
    for (const double v : values) {
        sum += v;
    }
    EXPECT_GT(std::abs(values.back()), 4294967296.0) << "the case needs a sum beyond 32 bits";
    EXPECT_EQ(sum, 16.0);
}

}  // namespace
