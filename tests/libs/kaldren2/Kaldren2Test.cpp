/*
 * Runs the ITune library on measurements and compiled recipes in a sandbox and checks its flags,
 * warnings, report and parameter words. One test compares the words with independently computed
 * ones; another closes the current loop around a model motor, using the words just written, and
 * tests its stability with a small polynomial kit. The failure tests begin with good inputs or
 * leave one out, and expect a flag, a line in WARNERR.TXT and no PARAMS.BIN. The exported names
 * are checked from outside, through the nm tool.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>

#include "libs/kaldren2/kaldren2.h"
#include "tests/libs/kaldren/ProjectSandbox.h"
#include "tests/libs/kaldren2/ExpectedITune.h"

namespace {

using namespace kaldren_test;

const fs::path kMeasurement = QV_SOURCE_DIR "/tests/fixtures/libs/kaldren2/MEASDATA.TXT";
const fs::path kRecipes = fs::path(QV_BUILD_PROGRAM_DIR) / "Kaldren2";

// The names before their argument lists.
std::set<std::string> DefinedNames(const std::string& library) {
    // The options list the dynamic symbols that the library itself defines, with C++ names
    // demangled; the quotes keep a path with blanks in one piece.
    const std::string command = "nm -DC --defined-only '" + library + "'";
    // If popen fails the pointer is null, pclose is not called and the set comes back empty.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::set<std::string> names;
    std::array<char, 2048> line{};
    while (pipe && std::fgets(line.data(), line.size(), pipe.get()) != nullptr) {
        std::string text(line.data());
        // Skips the address and the type letter by looking for the second blank, then cuts at the
        // argument list or line end: "0000000000001139 T Math::CMul(double)" would give
        // "Math::CMul". Overloads fall together into one name.
        text = text.substr(text.find(' ', text.find(' ') + 1) + 1);
        names.insert(text.substr(0, text.find_first_of("(\n")));
    }
    return names;
}

// The sets must be equal, so an additional exported symbol fails the test just as a missing one
// does.
TEST(Kaldren2Library, ExportsItsFunctionsAndTheToolkitByName) {
    const std::set<std::string> expected = {
        "GetVerNmb", "ITune", "Comtypes::M", "Comtypes::V", "Comtypes::f", "Comtypes::e",
        "Comtypes::Phase98", "Comtypes::DefZero", "Math::PolMul", "Math::PolAdd", "Math::PolDiv",
        "Math::PolDist", "Math::SOLVESIMUL", "Math::MakeSZSP", "Math::CMul", "Math::PolyAbs2",
        "Math::FindOneRoot", "Math::Find_Roots", "Math::CreateMatrix", "Math::Reduce",
        "Math::SolveUnknownFilter", "Math::MulRoots", "Math::RemoveRoot", "Math::SplitOut",
        "Math::FindOsc", "Math::WarnErr", "Math::SignErr", "Writes::WritePolynf", "Writes::WriteRoots",
        "Writes::Write_Transfer", "Phaseamp::PointDist", "Phaseamp::AmplitudeAt", "Phaseamp::AngleDeg",
        "Phaseamp::PhaseAt", "Phaseamp::CalcPhaseAmp"};
    EXPECT_EQ(DefinedNames(KALDREN2_LIBRARY), expected);
}

TEST(Kaldren2Library, VersionIs18) { EXPECT_EQ(GetVerNmb(), 18); }

// Every root of the polynomial (leading coefficient first) lies inside the
// unit circle: the Schur-Cohn recursion.
bool Stable(std::vector<double> p) {
    // Each round lowers the degree by one. For z^2 - z + 0.5, k is 0.5 and the next polynomial is
    // 0.75, -0.5; there k is about -0.67 and a single coefficient remains, so it is stable. The
    // size of k at the start is the product of the sizes of the roots, which must be below 1.
    while (p.size() > 1) {
        const double k = p.back() / p.front();
        // Written as a negation so that a NaN, as from 0 / 0, counts as unstable too.
        if (!(std::abs(k) < 1.0)) {
            return false;
        }
        std::vector<double> next(p.size() - 1);
        for (std::size_t i = 0; i < next.size(); ++i) {
            next[i] = p[i] - k * p[p.size() - 1 - i];
        }
        p = next;
    }
    return true;
}

// Coefficients are convolved, which works for either order of powers: {1, 2} times {1, 3} gives
// {1, 5, 6}. Neither factor may be empty.
std::vector<double> Multiply(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> out(a.size() + b.size() - 1, 0.0);
    for (std::size_t i = 0; i < a.size(); ++i) {
        for (std::size_t j = 0; j < b.size(); ++j) {
            out[i + j] += a[i] * b[j];
        }
    }
    return out;
}

// The current loop that the controller runs with the quantised words:
// poles z^2 + c2 z + c3 and feedback gain * (b1 z^2 + b2 z + b3), around
// the plant gain * B / A.
bool LoopIsStable(const std::vector<std::int32_t>& w, const std::vector<double>& B,
                  const std::vector<double>& A) {
    // A word of 4096 stands for 1.0, and the sign turns round on the way into the polynomial: w[2]
    // = 4096 gives the coefficient -1.
    const std::vector<double> poles = {1.0, -w[2] / 4096.0, -w[3] / 4096.0};
    // The gain word is scaled by a further 64, so 262144 would be a gain of 1; words 4 to 6 enter
    // as whole numbers.
    const double gain = w[1] / 4096.0 / 64.0;
    const std::vector<double> feedback = {gain * w[4], gain * w[5], gain * w[6]};
    std::vector<double> loop = Multiply(A, poles);
    const std::vector<double> forward = Multiply(B, feedback);
    for (std::size_t i = 0; i < forward.size(); ++i) {
        // The polynomials are lined up at their constant terms. With three coefficients in A and
        // two in B, loop has five and forward four, so the sum touches indexes 1 to 4 and the
        // leading 1 stays. A forward longer than loop would make the index wrap.
        loop[loop.size() - forward.size() + i] += forward[i];
    }
    return Stable(loop);
}

TEST(ITuneTest, KnownStepResponseGivesTheIndependentWords) {
    ProjectSandbox sandbox;
    sandbox.PutFile("MEASDATA.TXT", kMeasurement);
    sandbox.PutFile("RECIPE.RCP", kRecipes / "RCPI400.RCP");
    EXPECT_EQ(ITune(0), 0) << sandbox.Warnings();
    const std::vector<std::int32_t> words = ReadWords(sandbox.Project() / "PARAMS.BIN");
    EXPECT_EQ(words, std::vector<std::int32_t>(kaldren2_expected::Words.begin(), kaldren2_expected::Words.end()));
    const std::string report = sandbox.Get("REPORT.TXT");
    EXPECT_TRUE(Contains(report, "Encodercounts per el. period:     1000\r\n"));
    EXPECT_TRUE(Contains(report, "Used AC-Bandwidth by measurement: 400 Hz\r\n"));
    EXPECT_TRUE(Contains(report, "********** CORRECTED TRANSFER FUNCTION **************"));
    const std::vector<std::string> phase = Lines(sandbox.Get("PHASEAMP.TXT"));
    ASSERT_EQ(phase.size(), 46U);
    // The number compared starts at the 25th character of the eighth line; the size check before
    // it keeps the index valid.
    EXPECT_NEAR(std::stod(phase[7].substr(24)), kaldren2_expected::Phase98, 0.006);
}

// A plausible motor: the current-step structure of each IntDiv with gain
// c = 0.02 per unit step, the loop checked at half, the same and twice
// that gain.
TEST(ITuneTest, EveryShippedRecipeGivesAStableCurrentLoop) {
    struct Recipe {
        const char* name;
        int intDiv;
    };
    const Recipe recipes[] = {{"RCPI400", 1}, {"RCPI650", 1}, {"RCPI1000", 1}, {"RCPI1200", 1},
                              {"RCPI1600", 1}, {"RCPI400_4", 4}, {"RCPI650_4", 4}, {"RCPI1000_4", 4},
                              {"RCPI1200_4", 4}, {"RCPI1600_4", 4}};
    for (const Recipe& r : recipes) {
        SCOPED_TRACE(r.name);
        const double c = 0.02;
        const double u = 1000.0;
        const bool fast = r.intDiv == 1;
        const std::vector<double> A = fast ? std::vector<double>{1.0, -1.2, 0.2} : std::vector<double>{1.0, -1.0, 0.0};
        // These samples are the unit step response of B / A, divided by c. For the fast plant y[n]
        // = 1.2 y[n-1] - 0.2 y[n-2] + 1 + 8, with the 8 missing in the first sample: 1, then 1.2 +
        // 9 = 10.2, then 12.24 - 0.2 + 9 = 21.04, then 32.208. The slow plant gains 1 + 2 = 3 a
        // sample after the first: 1, 4, 7, 10. A change to A or B needs new samples.
        const std::vector<double> B = fast ? std::vector<double>{c, 8 * c} : std::vector<double>{c, 2 * c};
        const std::array<double, 4> steps = fast ? std::array<double, 4>{1.0, 10.2, 21.04, 32.208}
                                                 : std::array<double, 4>{1.0, 4.0, 7.0, 10.0};
        ProjectSandbox sandbox;
        // The first line is the step size and must stay equal to u, because the samples below are
        // scaled by it: the first one is 1.0 * 0.02 * 1000 = 20.
        std::string measurement = "1000.0\r\n1\r\n1000\r\n" + std::to_string(r.intDiv) + "\r\n";
        for (double s : steps) {
            measurement += std::to_string(s * c * u) + "\r\n";
        }
        sandbox.Put("measdata.txt", measurement);
        sandbox.PutFile("recipe.rcp", kRecipes / (std::string(r.name) + ".RCP"));
        ASSERT_EQ(ITune(0), 0) << sandbox.Warnings();
        const std::vector<std::int32_t> words = ReadWords(sandbox.Project() / "PARAMS.BIN");
        ASSERT_EQ(words.size(), 8U);
        for (double g : {0.5, 1.0, 2.0}) {
            // The gain scales B alone; the controller words remain those tuned for the nominal
            // plant.
            EXPECT_TRUE(LoopIsStable(words, {g * B[0], g * B[1]}, A)) << "plant gain x" << g;
        }
        // With word 1 at 0 the whole feedback polynomial would vanish and the loop would be open.
        EXPECT_NE(words[1], 0);
    }
}

TEST(ITuneTest, MissingInputsRaiseTheFileFlag) {
    // The two flags tell which input is present, so the warning has to name the other one. The
    // recipe's message has two blanks after the colon, the measurement's has one.
    struct Case {
        const char* name;
        bool recipe;
        bool measurement;
        std::string line;
    };
    const Case cases[] = {{"recipe", false, true, "ERROR:  FILE NOT FOUND:  "},
                          {"measurement", true, false, "ERROR:  FILE NOT FOUND: "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectSandbox sandbox;
        if (c.recipe) {
            sandbox.PutFile("RECIPE.RCP", kRecipes / "RCPI400.RCP");
        }
        if (c.measurement) {
            sandbox.PutFile("MEASDATA.TXT", kMeasurement);
        }
        // ITune uses the same bit for either input.
        EXPECT_EQ(ITune(0), 0x100);
        EXPECT_TRUE(Contains(sandbox.Warnings(), c.line + (sandbox.Project() / (c.recipe ? "MEASDATA.TXT" : "RECIPE.RCP")).string()))
            << sandbox.Warnings();
        EXPECT_FALSE(sandbox.Has("PARAMS.BIN"));
    }
}

// A device under an input's name is never read, nor a file larger than its
// kind can hold; either is named with the reason, as a missing file is.
TEST(ITuneTest, UnreadableInputsRaiseTheFileFlagByName) {
    struct Case {
        const char* name;
        const char* file;
        std::function<void(const fs::path&)> spoil;
        const char* why;
    };
    const auto device = [](const fs::path& p) {
        // create_symlink fails on a name that exists, so the good file goes first.
        fs::remove(p);
        fs::create_symlink("/dev/null", p);
    };
    const Case cases[] = {
        {"recipe a device", "RECIPE.RCP", device, "IT IS A DEVICE, NOT A FILE."},
        {"measurement a device", "MEASDATA.TXT", device, "IT IS A DEVICE, NOT A FILE."},
        {"recipe too large", "RECIPE.RCP", [](const fs::path& p) { fs::resize_file(p, (16U << 20) + 1); },
         "IT IS TOO LARGE."},
        {"measurement too large", "MEASDATA.TXT",
         [](const fs::path& p) { WriteText(p, ReadText(p) + std::string(64U << 10, ' ')); }, "IT IS TOO LARGE."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectSandbox sandbox;
        sandbox.PutFile("RECIPE.RCP", kRecipes / "RCPI400.RCP");
        sandbox.PutFile("MEASDATA.TXT", kMeasurement);
        c.spoil(sandbox.Project() / c.file);
        EXPECT_EQ(ITune(0), 0x100);
        EXPECT_TRUE(Contains(sandbox.Warnings(),
                             "ERROR:  FILE NOT READ: " + (sandbox.Project() / c.file).string() + ": " + c.why))
            << sandbox.Warnings();
        EXPECT_FALSE(sandbox.Has("PARAMS.BIN"));
    }
}

// The recipe's FILTER 2 given another order; the compiler keeps it in range.
void PatchFilterOrder(ProjectSandbox& s, std::int32_t order) {
    // Finds the command by its bytes, the code 102 followed by the order 2, steps over the four
    // bytes of the code and overwrites the order. The recipe must contain that pair; its length
    // does not change.
    const std::int32_t filter[] = {102, 2};
    std::string r = s.Get("RECIPE.RCP");
    r.replace(r.find(std::string(reinterpret_cast<const char*>(filter), sizeof filter)) + 4, 4,
              std::string(reinterpret_cast<const char*>(&order), 4));
    s.Put("RECIPE.RCP", r);
}

// Whatever goes wrong inside, ITune must come back with flag 0x020 and a readable line rather than
// let an exception through to its caller.
TEST(ITuneTest, FailuresNeverLeaveTheLibrary) {
    struct Case {
        const char* name;
        std::function<void(ProjectSandbox&)> spoil;
        std::int32_t intDiv;
        const char* line;
    };
    // The cut measurement has its four leading lines but one sample instead of four. The filter
    // orders are the two ends of the int32 range, where adding to or subtracting from the order
    // could overflow before the size check sees it.
    const Case cases[] = {
        {"no project name", [](ProjectSandbox& s) { s.RemoveProjectName(); }, 0, "ERROR:  PROJNAME.TXT NOT FOUND"},
        {"cut measurement", [](ProjectSandbox& s) { s.Put("MEASDATA.TXT", "1000.0\r\n1\r\n1000\r\n1\r\n5\r\n"); }, 0,
         "ERROR:  MEASDATA.TXT: VALUE MISSING IN LINE"},
        {"no encoder counts", [](ProjectSandbox& s) {
             std::string m = s.Get("MEASDATA.TXT");
             // Eight characters are replaced, the number 1000 with the line ends on both sides;
             // matching those line ends keeps the search off a value such as 1000.0.
             s.Put("MEASDATA.TXT", m.replace(m.find("\r\n1000\r\n"), 8, "\r\n0\r\n"));
         }, 0, "ERROR:  ENCODER COUNTS PER ELECTRICAL PERIOD ARE 0"},
        {"divider beyond 16 bits", [](ProjectSandbox&) {}, 70000, "ERROR:  IntDiv = 70000 OUTSIDE 1 TO 65535"},
        {"cut recipe", [](ProjectSandbox& s) { s.Put("RECIPE.RCP", s.Get("RECIPE.RCP").substr(0, 300)); }, 0,
         "ERROR:  RECIPE ENDS BEFORE ITS END COMMAND"},
        {"filter order of 2^31 - 1", [](ProjectSandbox& s) { PatchFilterOrder(s, 0x7FFFFFFF); }, 0,
         "ERROR:  pole placement of order 2 with filter order 2147483647 does not fit the equation matrix"},
        {"filter order of -2^31", [](ProjectSandbox& s) { PatchFilterOrder(s, INT32_MIN); }, 0,
         "ERROR:  pole placement of order 2 with filter order -2147483648 does not fit the equation matrix"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectSandbox sandbox;
        sandbox.PutFile("MEASDATA.TXT", kMeasurement);
        sandbox.PutFile("RECIPE.RCP", kRecipes / "RCPI400.RCP");
        c.spoil(sandbox);
        // Masked, because a failed run may carry other bits besides this one.
        EXPECT_EQ(ITune(c.intDiv) & 0x020, 0x020);
        EXPECT_TRUE(Contains(sandbox.Warnings(), c.line)) << sandbox.Warnings();
        EXPECT_FALSE(sandbox.Has("PARAMS.BIN"));
    }
}

// Order 3 would need six samples; the four measured ones cannot carry it.
TEST(ITuneTest, OrderBeyondTheFourSamplesIsRefused) {
    ProjectSandbox sandbox;
    sandbox.PutFile("MEASDATA.TXT", kMeasurement);
    sandbox.PutRecipe("user 1\nident 3 4 1\nfilter 1\nplacep 1 -1\nplacer 1 -1.2 0.45\nsolve\nend\n");
    EXPECT_EQ(ITune(0), 0x020);
    EXPECT_TRUE(Contains(sandbox.Warnings(), "ERROR:  SYSTEM ORDER 3 NOT SUPPORTED BY THE MEASUREMENT (1 TO 2)"));
}

// IntDiv 4: c from the third sample, B = c (z + 2), A = z^2 - z.
TEST(ITuneTest, IntDivFourCorrectsTheModel) {
    ProjectSandbox sandbox;
    // The samples are 2 times 1, 4, 7 and 10, the step response of (z + 2) / (z^2 - z). So c = 2,
    // and the corrected numerator is 2 z + 4.
    sandbox.Put("MEASDATA.TXT", "1.0\r\n2\r\n1000\r\n4\r\n2\r\n8\r\n14\r\n20\r\n");
    sandbox.PutFile("RECIPE.RCP", kRecipes / "RCPI400_4.RCP");
    EXPECT_EQ(ITune(0), 0) << sandbox.Warnings();
    const std::string report = sandbox.Get("REPORT.TXT");
    // The search starts at the heading, so that a transfer function printed earlier in the report
    // cannot satisfy it. Without the heading substr throws and the test fails.
    const std::string corrected = report.substr(report.find("CORRECTED TRANSFER FUNCTION"));
    EXPECT_TRUE(Contains(corrected, "\r\n    2.000000    4.000000\r\n------------------------------------\r\n"
                                    "    1.000000   -1.000000    0.000000\r\n"))
        << corrected.substr(0, 300);
}

}  // namespace
