/*
 * Checks which flag bits a recipe run returns, which line it leaves in WARNERR.TXT and whether
 * PARAMS.BIN appears. The cases are built from closures: setup fills a fresh sandbox, run starts
 * the library with that sandbox as its surroundings, and the expected line is worked out
 * afterwards from the sandbox's own paths. Several helpers start from a good design project and
 * spoil a single file, so that the flag can be traced to it. Two further tests look at single
 * words of PARAMS.BIN when others are out of range.
 */
#include <gtest/gtest.h>

#include <functional>

#include "tests/libs/kaldren/ExpectedRun.h"
#include "tests/libs/kaldren/KaldrenRecipes.h"

namespace {

using namespace kaldren_test;

// The members are functions because the table is built before any sandbox exists; paths can be
// filled in only once the test has made one.
struct FlagCase {
    const char* name;
    std::function<void(ProjectSandbox&)> setup;
    std::function<std::uint16_t()> run;
    std::uint16_t flags;
    std::function<std::string(const ProjectSandbox&)> line;  // a line of WARNERR.TXT
    bool params;                                              // PARAMS.BIN written
};

// The closure captures its strings by value, since the arguments are gone by the time a test calls
// it.
std::function<void(ProjectSandbox&)> Design(const std::string& ident, const std::string& model = "",
                                            const std::string& compensation = "") {
    return [=](ProjectSandbox& s) {
        s.PutFile("MEASDATA.TXT", kMeasurement);
        s.PutRecipe(DesignRecipe(ident, model, compensation));
    };
}

std::function<std::string(const ProjectSandbox&)> Text(const std::string& line) {
    return [=](const ProjectSandbox&) { return line; };
}

const auto kRun = [] { return RunRecipe(); };
const auto kDesign = Design("ident 2 40 1");

// name in the project made a link to a device: refused by name, never read
// as the file's content.
std::function<void(ProjectSandbox&)> DeviceAs(const std::string& name) {
    return [=](ProjectSandbox& s) {
        kDesign(s);
        // The compiled recipe stands under its lower-case name. Without removing that one, a
        // case-sensitive file system would hold the good recipe and the link side by side.
        fs::remove(s.Project() / (name == "RECIPE.RCP" ? "recipe.rcp" : name));
        fs::create_symlink("/dev/null", s.Project() / name);
    };
}

// name in the project grown one byte past what its kind can hold; what it
// holds up to there is a good file.
std::function<void(ProjectSandbox&)> Oversized(const std::string& name, std::uintmax_t largest) {
    // The good content must not already be longer than largest + 1, or the padding length would
    // wrap round.
    return [=](ProjectSandbox& s) {
        kDesign(s);
        const fs::path path = s.Project() / (name == "RECIPE.RCP" ? "recipe.rcp" : name);
        std::string content = ReadText(path);
        if (name == "MEASDATA.TXT") {
            // The text file is padded with blanks, so its values stay readable: for a limit of
            // 65536 the file ends up 65537 bytes long.
            content += std::string(largest + 1 - content.size(), ' ');
            WriteText(path, content);
            return;
        }
        // Growing the binary recipe this way appends zero bytes and leaves the compiled commands
        // in front untouched.
        fs::resize_file(path, largest + 1);
    };
}

std::function<std::string(const ProjectSandbox&)> Refused(const std::string& name, const std::string& why) {
    return [=](const ProjectSandbox& s) { return "ERROR:  FILE NOT READ: " + (s.Project() / name).string() + ": " + why; };
}

// A prefilter of degree 11, beyond the ten words it has.
const std::string kLongPrefilter =
    "queltm 1 -0.2 -1.65 0.33 0.8778 -0.17556 -0.17281 0.034562 0.010572 -0.002114 -0.000089 0.000018\n";

// Objects in one file are initialised from top to bottom, so kDesign and kLongPrefilter, which are
// copied into this table, must stay above it. The name expected in a refusal follows the spelling
// on disk: the link is made as RECIPE.RCP, the oversized file keeps recipe.rcp. A warning or a
// word out of range still leaves PARAMS.BIN behind, whereas a missing input or a failed
// identification does not.
const FlagCase kCases[] = {
    {"recipe missing", [](ProjectSandbox& s) { s.PutFile("MEASDATA.TXT", kMeasurement); }, kRun, 0x400,
     [](const ProjectSandbox& s) { return "ERROR:  FILE NOT FOUND:  " + (s.Project() / "RECIPE.RCP").string(); },
     false},
    {"measurement missing", [](ProjectSandbox& s) { s.PutRecipe(DesignRecipe()); }, kRun, 0x100,
     [](const ProjectSandbox& s) { return "ERROR:  FILE NOT FOUND: " + (s.Project() / "MEASDATA.TXT").string(); },
     false},
    {"project name missing", [](ProjectSandbox& s) { kDesign(s); s.RemoveProjectName(); }, kRun, 0x020,
     Text("ERROR:  PROJNAME.TXT NOT FOUND"), false},
    {"recipe a device", DeviceAs("RECIPE.RCP"), kRun, 0x400, Refused("RECIPE.RCP", "IT IS A DEVICE, NOT A FILE."),
     false},
    {"recipe too large", Oversized("RECIPE.RCP", 16U << 20), kRun, 0x400,
     Refused("recipe.rcp", "IT IS TOO LARGE."), false},
    {"measurement a device", DeviceAs("MEASDATA.TXT"), kRun, 0x100,
     Refused("MEASDATA.TXT", "IT IS A DEVICE, NOT A FILE."), false},
    {"measurement too large", Oversized("MEASDATA.TXT", 64U << 10), kRun, 0x100,
     Refused("MEASDATA.TXT", "IT IS TOO LARGE."), false},
    {"project name a device",
     [](ProjectSandbox& s) {
         kDesign(s);
         s.RemoveProjectName();
         fs::create_symlink("/dev/null", s.Current() / "projname.txt");
     },
     kRun, 0x020, Text("ERROR:  PROJNAME.TXT NOT READ: IT IS A DEVICE, NOT A FILE."), false},
    {"project name empty", [](ProjectSandbox& s) { kDesign(s); s.SetProjectName("\r\n" + s.Project().string()); },
     kRun, 0x020, Text("ERROR:  PROJNAME.TXT NAMES NO PROJECT FOLDER"), false},
    {"singular identification",
     [](ProjectSandbox& s) {
         kDesign(s);
         // The first five characters give way to the four of "40.0"; the rest of the measurement
         // stays as it was.
         s.Put("MEASDATA.TXT", "40.0" + s.Get("MEASDATA.TXT").substr(5));
     },
     kRun, 0x020, Text("ERROR:  SINGULAR IDENTIFICATION: THE MEASUREMENT DETERMINES NO MODEL OF ORDER 2"), false},
    {"order the differences cannot determine",
     [](ProjectSandbox& s) {
         s.PutFile("MEASDATA.TXT", kMeasurement);
         s.PutRecipe("user 1\nident 6 40 1\nfilter 1\nplacep 1 -1\nplacer 1 -1.2 0.45\nsolve\nend\n");
     },
     kRun, 0x020, Text("ERROR:  SYSTEM ORDER 6 NOT SUPPORTED BY THE MEASUREMENT (1 TO 5)"), false},
    {"reduction not possible",
     [](ProjectSandbox& s) {
         s.PutFile("MEASDATA.TXT", kMeasurement);
         s.PutRecipe("user 1\nident 2 40 1\nreduce 1 0.0001\nfilter 1\nplacep 1 -1\nplacer 1 -1.2 0.45\n"
                     "solve\nadjkvout 1\nend\n");
     },
     kRun, 0x200, Text("WARNING: REDUCTION OF TRANSFER-FUNCTION NOT POSSIBLE."), true},
    {"expected zero not found", Design("ident 2 40 1", "expectz 1 0.5 0.01\n"), kRun, 0x040,
     Text("WARNING: EXPECTED ZERO NOT FOUND."), true},
    {"expected pole not found", Design("ident 2 40 1", "expectp 1 -0.3 0.01\n"), kRun, 0x080,
     Text("WARNING: EXPECTED POLE NOT FOUND."), true},
    // The first EXPECTZ takes the plant's only zero; the second finds none.
    {"expected zero taken by an earlier expectation",
     Design("ident 2 40 1", "expectz 1 0.6 0.01\nexpectz 1 0.6 0.01\n"), kRun, 0x040,
     Text("WARNING: EXPECTED ZERO NOT FOUND."), true},
    {"expected roots found", Design("ident 2 40 1", "expectz 1 0.6 0.01\nexpectp 1 -0.6 0.01\n"), kRun, 0,
     Text("No Errors or Warnings."), true},
    {"forward gain out of range",
     [](ProjectSandbox& s) {
         s.PutFile("MEASDATA.TXT", kMeasurement);
         std::string script = DesignRecipe();
         // Ten is the length of "adjkvout 1". Should DesignRecipe lose that text, find gives npos
         // and replace throws, so the test fails instead of running an unchanged recipe.
         s.PutRecipe(script.replace(script.find("adjkvout 1"), 10, "adjkvout 100"));
     },
     kRun, 0x010, Text("ERROR:  PARAMETER OUT OF RANGE"), true},
    {"prefilter longer than its words", Design("ident 2 40 1", "", kLongPrefilter), kRun, 0x010,
     Text("ERROR:  PARAMETER OUT OF RANGE"), true},
    {"divider product beyond 16 bits", kDesign, [] { return RunRecipe(300, 300); }, 0x020,
     Text("ERROR:  OutLoopDiv * IntDiv = 90000 OUTSIDE 1 TO 65535"), false},
    // IntDiv 999 is END's code: read as a command it would end the recipe.
    {"IntDiv that reads as END", Design("ident 2 40 999"), kRun, 0, Text("No Errors or Warnings."), true},
};

class TuneFlagsTest : public ::testing::TestWithParam<FlagCase> {};

TEST_P(TuneFlagsTest, RaisesItsBitAndWritesItsLine) {
    const FlagCase& c = GetParam();
    ProjectSandbox sandbox;
    c.setup(sandbox);
    EXPECT_EQ(c.run(), c.flags);
    const std::vector<std::string> lines = Lines(sandbox.Warnings());
    // The line must match as a whole; a longer line that merely contains the expected text does
    // not count.
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.line(sandbox)), lines.end()) << sandbox.Warnings();
    EXPECT_EQ(sandbox.Has("PARAMS.BIN"), c.params);
    if (c.params) {
        // Word 0 of PARAMS.BIN repeats the flags that the run returned.
        EXPECT_EQ(ReadWords(sandbox.Project() / "PARAMS.BIN").at(0), c.flags);
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, TuneFlagsTest, ::testing::ValuesIn(kCases), CaseName<FlagCase>);

// The prefilter that does not fit is dropped whole, not cut: words 18 to 28 are all 0, while word
// 29 and word 13 keep the values of a good run.
TEST(TuneFlagsDetail, OverLongPrefilterLeavesItsWordsZeroAndTheOthersStand) {
    ProjectSandbox sandbox;
    Design("ident 2 40 1", "", kLongPrefilter)(sandbox);
    RunRecipe();
    // The words are read with at(), so a short or missing PARAMS.BIN fails the test with an
    // exception instead of reading past the vector.
    const std::vector<std::int32_t> words = ReadWords(sandbox.Project() / "PARAMS.BIN");
    for (int w = 18; w <= 28; ++w) {
        EXPECT_EQ(words.at(w), 0) << "word " << w;
    }
    EXPECT_EQ(words.at(29), 256);
    EXPECT_EQ(words.at(13), kaldren_expected::Words[13]);
}

TEST(TuneFlagsDetail, OutOfRangeWordsAreZeroAndEachWritesALine) {
    ProjectSandbox sandbox;
    sandbox.PutFile("MEASDATA.TXT", kMeasurement);
    std::string script = DesignRecipe();
    sandbox.PutRecipe(script.replace(script.find("adjkvout 1"), 10, "adjkvout 100"));
    RunRecipe();
    const std::vector<std::int32_t> words = ReadWords(sandbox.Project() / "PARAMS.BIN");
    EXPECT_EQ(words.at(1), 0);
    EXPECT_EQ(words.at(2), 0);
    EXPECT_EQ(words.at(7), kaldren_expected::Words[7]);
    const std::vector<std::string> lines = Lines(sandbox.Warnings());
    // One line for each of the two zeroed words, 1 and 2; word 7 is in range and adds none.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "ERROR:  PARAMETER OUT OF RANGE"), 2);
}

}  // namespace
