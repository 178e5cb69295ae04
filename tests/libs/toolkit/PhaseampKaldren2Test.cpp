/*
 * Runs the form of CalcPhaseAmp that takes no prefilter and checks the table it writes and the
 * phase it leaves in Phase98. The 41 lines cover steps 0 to 40 of the 200 in a half turn, and the
 * one at 97.7 Hz is worked out again here with PhaseAt.
 */
#include <cmath>
#include <numbers>

#include "libs/toolkit/Phaseamp.h"
#include "libs/toolkit/Writes.h"
#include "tests/libs/toolkit/TempFolder.h"
#include "tests/libs/toolkit/ToolkitTest.h"

namespace toolkit_test {
namespace {

TOOLKIT_TEST(PhaseampKaldren2, LowestFifthOfTheBandAndPhaseNear98Hz) {
    TempFolder dir;
    roots_type zeros;
    zeros.Append(Poly({1.0, -0.5}));
    roots_type poles;
    poles.Append(Poly({1.0, -0.9}));
    poles.Append(Poly({1.0, -1.2, 0.52}));
    // Cleared first, so that a value left by an earlier call cannot pass the check below.
    Comtypes::Phase98 = 0.0F;
    Phaseamp::CalcPhaseAmp(dir.str(), 1, zeros, poles);
    const std::string text = dir.Read("PHASEAMP.TXT");
    const std::string head = "\r\nFASE-, AMPLITUDE-KARAKTERISTIK\r\n\r\n"
                             "         HZ      AMPLITUDE     PHASE\r\n\r\n";
    ASSERT_EQ(text.substr(0, head.size()), head);
    EXPECT_EQ(text.substr(head.size(), 38), "         0.0     1.00000        0.00\r\n");
    // Three columns of 12 characters and a CRLF make 38 bytes a line.
    EXPECT_EQ(text.size(), head.size() + 41 * 38);
    // Line i = 2: 9765.5 / 200 * 2 Hz.
    const std::string third = text.substr(head.size() + 2 * 38, 36);
    EXPECT_EQ(third.substr(0, 12), "        97.7");
    // Step i lies at pi * i / 200, which for i = 2 is this angle.
    const double angle = 2 * std::numbers::pi / 200.0;
    const Math::Complex z{std::cos(angle), std::sin(angle)};
    const double phase = Phaseamp::PhaseAt(z, zeros) - Phaseamp::PhaseAt(z, poles);
    EXPECT_FLOAT_EQ(Comtypes::Phase98, static_cast<float>(phase));
    EXPECT_EQ(third.substr(24), Writes::Fixed(phase, 12, 2));
    EXPECT_THROW(Phaseamp::CalcPhaseAmp(dir.str(), 0, zeros, poles), Comtypes::ToolkitError);
}

}  // namespace
}  // namespace toolkit_test
