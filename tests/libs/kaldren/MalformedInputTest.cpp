/*
 * Spoils one input of an otherwise good run at a time and checks that the run is refused with flag
 * 0x020 and a line saying why. The table entries cut or replace measurement lines, patch or
 * replace the compiled recipe, or change the project name, and one parameterised test takes them
 * all. Recipes are patched after compiling, because the compiler would not let such values
 * through. The tests at the end cover how the project name is read and how existing files in
 * another letter case are found.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>

#include "tests/libs/kaldren/KaldrenRecipes.h"

namespace {

using namespace kaldren_test;

struct MalformedCase {
    const char* name;
    // Runs after a good measurement and recipe are in place, so it can read either back and change
    // just the part it is about.
    std::function<void(ProjectSandbox&)> spoil;
    const char* line;  // the start of the WARNERR.TXT line
};

std::string FirstLines(const std::string& text, int count) {
    std::size_t at = 0;
    for (int i = 0; i < count; ++i) {
        at = text.find('\n', at) + 1;
    }
    return text.substr(0, at);
}

// Also leaves the compiled recipe in the sandbox. The returned bytes are the text header, a zero
// byte and then words of four bytes.
std::string CompiledDesign(ProjectSandbox& s) {
    s.PutRecipe(DesignRecipe());
    return s.Get("recipe.rcp");
}

std::string Words(std::initializer_list<std::int32_t> words) {
    std::string bytes;
    for (const std::int32_t w : words) {
        // The length is given because the words contain zero bytes, at which a plain C string
        // would end.
        bytes.append(reinterpret_cast<const char*>(&w), 4);
    }
    return bytes;
}

// The design with its filter order, which the compiler keeps in range, patched.
void PutFilterOrder(ProjectSandbox& s, std::int32_t order) {
    std::string r = CompiledDesign(s);
    // The command word is sought together with its argument 2, eight bytes in all, so that a lone
    // 2 elsewhere is not hit. Both words are written back with the order changed.
    s.Put("recipe.rcp", r.replace(r.find(Words({102, 2})), 8, Words({102, order})));
}

// IDENT, then a reduction by `count`: the compiler keeps that in range too.
void PutReduction(ProjectSandbox& s, std::int32_t count) {
    const std::int32_t marker = static_cast<std::int32_t>(0xFFF00000U);
    // The leading zero byte is an empty header, so the command words start right after it.
    s.Put("recipe.rcp", std::string(1, '\0') + Words({100, 2, 40, 1, marker, 101, count, 0x3D4CCCCD, marker, 999}));
}

// The line of an entry is a prefix and may stop before a part that varies, such as a line number
// or a path. Values like 2^31 - 1 and -2^31 sit at the ends of the 32-bit range, where adding to
// them or doubling them would overflow; the message must still show them unchanged.
const MalformedCase kCases[] = {
    {"measurement cut after its header",
     [](ProjectSandbox& s) { s.Put("MEASDATA.TXT", FirstLines(s.Get("MEASDATA.TXT"), 12)); },
     "ERROR:  MEASDATA.TXT: VALUE MISSING IN LINE"},
    {"garbage in a bin sum",
     [](ProjectSandbox& s) {
         const std::string m = s.Get("MEASDATA.TXT");
         s.Put("MEASDATA.TXT", FirstLines(m, 9) + "12x.5\r\n" + m.substr(FirstLines(m, 10).size()));
     },
     "ERROR:  MEASDATA.TXT: MALFORMED NUMBER \"12x.5\" IN LINE 10"},
    {"binary measurement", [](ProjectSandbox& s) { s.Put("MEASDATA.TXT", std::string("\0\xff\x01\x80", 4)); },
     "ERROR:  MEASDATA.TXT: MALFORMED NUMBER"},
    {"divider beyond 16 bits", [](ProjectSandbox& s) {
         const std::string m = s.Get("MEASDATA.TXT");
         s.Put("MEASDATA.TXT", FirstLines(m, 2) + "70000\r\n" + m.substr(FirstLines(m, 3).size()));
     },
     "ERROR:  MEASDATA.TXT: INTEGER OUT OF RANGE IN LINE 3"},
    {"recipe cut in the middle",
     [](ProjectSandbox& s) {
         const std::string r = CompiledDesign(s);
         s.Put("recipe.rcp", r.substr(0, r.size() / 2));
     },
     "ERROR:  RECIPE ENDS BEFORE ITS END COMMAND"},
    {"recipe cut inside a word",
     [](ProjectSandbox& s) {
         const std::string r = CompiledDesign(s);
         // Nine bytes are two words and one byte more, so the file ends three bytes into a word.
         s.Put("recipe.rcp", r.substr(0, r.size() - 9));
     },
     "ERROR:  RECIPE ENDS BEFORE ITS END COMMAND"},
    {"recipe without header end", [](ProjectSandbox& s) { s.Put("recipe.rcp", "; only text, no words\n"); },
     "ERROR:  RECIPE HEADER NOT ENDED"},
    {"recipe of random words",
     [](ProjectSandbox& s) {
         std::string r(1, '\0');
         // A fixed seed and unsigned arithmetic, which wraps by definition, give the same words in
         // every run. The loop stops at 401 bytes: the zero byte and a hundred words.
         for (std::uint32_t w = 12345; r.size() < 400; w = w * 1103515245U + 12345U) {
             r.append(reinterpret_cast<const char*>(&w), 4);
         }
         s.Put("recipe.rcp", r);
     },
     "ERROR:  RECIPE ENDS BEFORE ITS END COMMAND"},
    {"recipe with a plant order of 2^31 - 1",
     [](ProjectSandbox& s) {
         const std::int32_t words[] = {100, 0x7FFFFFFF, 40, 1};
         s.Put("recipe.rcp", std::string(1, '\0') + std::string(reinterpret_cast<const char*>(words), sizeof words));
     },
     "ERROR:  SYSTEM ORDER 2147483647 NOT SUPPORTED"},
    {"recipe list value that is no number",
     [](ProjectSandbox& s) {
         // The second list value is the bit pattern of a float NaN, so it has to be given as a raw
         // word.
         const std::uint32_t words[] = {104, 0x3F800000U, 0x7FC00000U, 0xFFF00000U, 999};
         s.Put("recipe.rcp", std::string(1, '\0') + std::string(reinterpret_cast<const char*>(words), sizeof words));
     },
     "ERROR:  RECIPE LIST VALUE IS NO NUMBER"},
    {"filter order of 2^31 - 1",
     [](ProjectSandbox& s) { PutFilterOrder(s, 0x7FFFFFFF); },
     "ERROR:  pole placement of order 2 with filter order 2147483647 does not fit the equation matrix"},
    {"filter order of -2^31",
     [](ProjectSandbox& s) { PutFilterOrder(s, INT32_MIN); },
     "ERROR:  pole placement of order 2 with filter order -2147483648 does not fit the equation matrix"},
    {"reduction by -2^31",
     [](ProjectSandbox& s) { PutReduction(s, INT32_MIN); },
     "ERROR:  REDUCTION BY ORDER -2147483648 NOT SUPPORTED"},
    {"reduction by more than any model holds",
     [](ProjectSandbox& s) { PutReduction(s, 20); },
     "ERROR:  REDUCTION BY ORDER 20 NOT SUPPORTED"},
    {"project path longer than the system takes",
     [](ProjectSandbox& s) { s.SetProjectName((s.Project() / std::string(5000, 'x')).string() + "\r\n"); },
     "ERROR:  PROJECT FOLDER NOT FOUND: "},
};

class MalformedInputTest : public ::testing::TestWithParam<MalformedCase> {};

// A flag and a clear line; nothing written outside the project folder
// but WARNERR.TXT, and no parameters for QV to send.
TEST_P(MalformedInputTest, FailsTheRunWithALine) {
    ProjectSandbox sandbox;
    sandbox.PutFile("MEASDATA.TXT", kMeasurement);
    sandbox.PutRecipe(DesignRecipe());
    GetParam().spoil(sandbox);
    // The list is taken after the spoiling and before the run, so whatever appears later is the
    // run's doing.
    std::vector<std::string> before = sandbox.AllFiles();
    before.push_back("cwd/WARNERR.TXT");
    // The whole value is compared, so no other flag may be set along with 0x020.
    EXPECT_EQ(RunRecipe(), 0x020);
    const std::vector<std::string> lines = Lines(sandbox.Warnings());
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind(GetParam().line, 0) == 0; }))
        << sandbox.Warnings();
    EXPECT_FALSE(sandbox.Has("PARAMS.BIN"));
    for (const std::string& file : sandbox.AllFiles()) {
        // Under the project folder the run may create files, apart from PARAMS.BIN. Elsewhere a
        // file must have been there before or be the WARNERR.TXT added to the list.
        EXPECT_TRUE(file.rfind("project/", 0) == 0 || std::count(before.begin(), before.end(), file) == 1)
            << file;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, MalformedInputTest, ::testing::ValuesIn(kCases), CaseName<MalformedCase>);

// An empty first line once put the project files at the file-system root.
TEST(ProjectNameTest, EmptyFirstLineWritesNothingAtTheRoot) {
    ProjectSandbox sandbox;
    sandbox.PutFile("MEASDATA.TXT", kMeasurement);
    sandbox.PutRecipe(DesignRecipe());
    sandbox.SetProjectName("\n");
    EXPECT_EQ(RunRecipe(), 0x020);
    // This looks at the real root of the file system, so a file of that name already there would
    // fail the test too.
    EXPECT_FALSE(fs::exists("/REPORT.TXT"));
    EXPECT_FALSE(fs::exists("/PARAMS.BIN"));
}

// QV's lines may end in CR LF; the carriage return is no part of the name.
TEST(ProjectNameTest, CarriageReturnEndedNameNamesTheFolder) {
    ProjectSandbox sandbox;
    sandbox.PutFile("measdata.txt", kMeasurement);
    sandbox.PutRecipe(DesignRecipe());
    // The second line shows that the name ends at the first line end and that what follows is
    // ignored.
    sandbox.SetProjectName(sandbox.Project().string() + "\r\nsecond line\r\n");
    EXPECT_EQ(RunRecipe(), 0);
    EXPECT_TRUE(sandbox.Has("PARAMS.BIN"));
    // The six are the measurement, the compiled recipe, and the report, parameter, root-locus and
    // response files of the run.
    EXPECT_EQ(sandbox.AllFiles().size(), 8U) << "cwd: projname, WARNERR; project: 6 files";
}

// Files that exist in another case are read and rewritten under their own names.
TEST(ProjectNameTest, ExistingSpellingsAreReused) {
    ProjectSandbox sandbox;
    sandbox.PutFile("MeasData.txt", kMeasurement);
    sandbox.PutRecipe(DesignRecipe());
    sandbox.Put("report.txt", "old");
    sandbox.Put("Params.Bin", "old");
    EXPECT_EQ(RunRecipe(), 0);
    EXPECT_TRUE(Contains(sandbox.Get("report.txt"), "KVOUT = "));
    // 128 bytes are 32 words. Had the run appended to the three old bytes, the size would be 131.
    EXPECT_EQ(sandbox.Get("Params.Bin").size(), 128U);
    const std::vector<std::string> files = sandbox.AllFiles();
    // Where file names are case-sensitive, a second file in capitals could appear beside the old
    // one, and these counts would show it.
    EXPECT_EQ(std::count(files.begin(), files.end(), "project/REPORT.TXT"), 0);
    EXPECT_EQ(std::count(files.begin(), files.end(), "project/PARAMS.BIN"), 0);
}

}  // namespace
