/*
 * Pins the text that Writes produces, down to spaces and \r\n line ends, by writing into string
 * streams and comparing whole strings. Polynomial coefficients take twelve-character fields with
 * six decimals, and factor lists and transfer functions are built from these fields.
 */
#include <sstream>

#include "libs/toolkit/Writes.h"
#include "tests/libs/toolkit/ToolkitTest.h"

namespace toolkit_test {
namespace {

std::string Polynf(const Polynomium& p) {
    std::ostringstream out;
    Writes::WritePolynf(out, p);
    return out.str();
}

// Fields have no separator beyond their padding. A negative value that rounds to zero keeps its
// minus sign.
TOOLKIT_TEST(Writes, PolynomialCoefficientsInTwelveCharacterFields) {
    const struct {
        Polynomium p;
        const char* text;
    } cases[] = {
        {Poly({1.0, -0.5}), "    1.000000   -0.500000"},
        {Poly({-12.25, 0.0000004, -0.0000004}), "  -12.250000    0.000000   -0.000000"},
        {Poly({123456.5}), "123456.500000"},  // the field grows
        {Poly({-9876543.125}), "-9876543.125000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Polynf(c.p), c.text);
    }
}

TOOLKIT_TEST(Writes, FactorListOneLinePerFactor) {
    roots_type r;
    std::ostringstream empty;
    Writes::WriteRoots(empty, r);
    // The opening line end and the two closing ones remain when there are no factors.
    EXPECT_EQ(empty.str(), "\r\n\r\n\r\n");
    r.Append(Poly({1.0, -0.5}));
    r.Append(Poly({1.0, 0.2, 0.5}));
    std::ostringstream out;
    Writes::WriteRoots(out, r);
    EXPECT_EQ(out.str(),
              "\r\n"
              "    (    1.000000   -0.500000 )\r\n"
              "    (    1.000000    0.200000    0.500000 )\r\n"
              "\r\n\r\n");
}

TOOLKIT_TEST(Writes, TransferFunctionWithOneDashGroupPerDenominatorCoefficient) {
    std::ostringstream out;
    // Two denominator coefficients give 2 * 12 = 24 dashes; the constant numerator has no roots,
    // so its list is the empty one.
    Writes::Write_Transfer(out, Poly({0.5}), Poly({1.0, -0.5}));
    EXPECT_EQ(out.str(),
              "\r\n"
              "    0.500000\r\n"
              "------------------------\r\n"
              "    1.000000   -0.500000\r\n"
              "\r\n\r\n"
              "Zeroes:\r\n"
              "\r\n\r\n\r\n"
              "\r\n"
              "Poles: \r\n"
              "\r\n"
              "    (    1.000000   -0.500000 )\r\n"
              "\r\n\r\n");
}

TOOLKIT_TEST(Writes, FixedFormat) {
    EXPECT_EQ(Writes::Fixed(3.14159, 7, 1), "    3.1");
    // -0.125 is exact in binary, so this is a true tie.
    EXPECT_EQ(Writes::Fixed(-0.125, 5, 2), "-0.12");  // halves go to even
    EXPECT_EQ(Writes::Fixed(40000.0, 12, 1), "     40000.0");
}

}  // namespace
}  // namespace toolkit_test
