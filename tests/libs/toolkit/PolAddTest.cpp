/*
 * Checks that PolAdd lines up operands of different degree and can write into its own operand.
 */
#include "tests/libs/toolkit/ToolkitTest.h"

namespace toolkit_test {
namespace {

TOOLKIT_TEST(PolAdd, AlignsAtTheConstantTerm) {
    Polynomium a = Poly({1.0, 2.0, 3.0});
    Math::PolAdd(a, Poly({10.0, 20.0}), a);
    ExpectCoefficients(a, {1.0, 12.0, 23.0}, 0.0);
}

}  // namespace
}  // namespace toolkit_test
