/*
 * Checks the PHASEAMP.TXT that CalcPhaseAmp writes from a prefilter, zeros and poles: its layout,
 * how it replaces an older file, and the input it refuses. The 41 table lines go in equal steps
 * from 0 Hz, at z = 1, up to z = -1, and amplitudes are relative to the first of them. A root on z
 * = 1 therefore leaves no usable reference.
 */
#include <filesystem>

#include "libs/toolkit/Phaseamp.h"
#include "tests/libs/toolkit/TempFolder.h"
#include "tests/libs/toolkit/ToolkitTest.h"

namespace toolkit_test {
namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    // The loop takes only lines that end in CRLF, so start stops short of the size if anything is
    // left over.
    EXPECT_EQ(start, text.size()) << "text after the last line end";
    return lines;
}

TOOLKIT_TEST(PhaseampKaldren, FileLayoutAndReferencePoint) {
    TempFolder dir;
    // A zero at -1 meets the Nyquist point with a zero real part.
    const roots_type prefilter = List({Poly({1.0, 1.0})});
    const roots_type zeros = List({Poly({1.0, -0.5})});
    const roots_type poles = List({Poly({1.0, -0.6}), Poly({1.0, -1.0, 0.5})});
    Phaseamp::CalcPhaseAmp(dir.str(), 2, prefilter, zeros, poles);
    const std::vector<std::string> lines = Lines(dir.Read("PHASEAMP.TXT"));
    // Five heading lines, then points 0 to 40.
    ASSERT_EQ(lines.size(), 46U);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "FASE-, AMPLITUDE-KARAKTERISTIK");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], "         HZ      AMPLITUDE     PHASE");
    EXPECT_EQ(lines[4], "");
    // At z = 1 the bare product is 2 * 0.5 / (0.4 * 0.5) = 5, yet 1.00000 is printed, because this
    // point is its own reference.
    EXPECT_EQ(lines[5], "         0.0     1.00000        0.00");
    EXPECT_EQ(lines[6].substr(0, 12), "       122.1");  // 9765.625 / 2 / 40
    EXPECT_EQ(lines[45].substr(0, 12), "      4882.8");
    EXPECT_EQ(lines[45].substr(12, 12), "     0.00000");  // the zero at -1
    for (std::size_t i = 5; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].size(), 36U) << lines[i];
    }
}

TOOLKIT_TEST(PhaseampKaldren, ReplacesTheFileWhateverItsCase) {
    TempFolder dir;
    { std::ofstream(dir.str() + "/phaseamp.txt") << "old"; }
    const roots_type none;
    Phaseamp::CalcPhaseAmp(dir.str(), 1, none, none, List({Poly({1.0, -0.5})}));
    // The new table must be found under the old lower-case name; a second file beside it would
    // leave two tables where the file system tells case apart.
    EXPECT_EQ(dir.Read("phaseamp.txt").substr(0, 2), "\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir.str() + "/PHASEAMP.TXT"));
}

TOOLKIT_TEST(PhaseampKaldren, FailuresAreRefused) {
    TempFolder dir;
    const roots_type none;
    const roots_type poleAtOne = List({Poly({1.0, -1.0})});
    EXPECT_THROW(Phaseamp::CalcPhaseAmp(dir.str() + "/missing", 1, none, none, none),
                 Comtypes::ToolkitError);
    EXPECT_THROW(Phaseamp::CalcPhaseAmp(dir.str(), 0, none, none, none), Comtypes::ToolkitError);
    EXPECT_THROW(Phaseamp::CalcPhaseAmp(dir.str(), 1, none, none, poleAtOne),
                 Comtypes::ToolkitError);
    EXPECT_THROW(Phaseamp::CalcPhaseAmp(dir.str(), 1, none, poleAtOne, none),
                 Comtypes::ToolkitError);
}

}  // namespace
}  // namespace toolkit_test
