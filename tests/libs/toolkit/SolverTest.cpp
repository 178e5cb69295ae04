/*
 * Checks the toolkit's linear solver on small systems with known answers, then identification and
 * pole placement. Identification turns a sampled step response into equations with CreateMatrix,
 * solves them and reads the result back as polynomials B and A. Pole placement yields AZ and AP,
 * which are checked by multiplying the closed loop out again. The identification tests write to
 * the shared M and V, so a test must fill these before it reads them.
 */
#include "tests/libs/toolkit/ToolkitTest.h"

namespace toolkit_test {
namespace {

using Comtypes::EquationMatrix;
using Comtypes::M;
using Comtypes::MatrixUnknowns;
using Comtypes::ToolkitError;
using Comtypes::Vector;

// Rows of a system, coefficients then the right-hand side.
void Load(EquationMatrix& m, const std::vector<std::vector<double>>& rows) {
    const int n = static_cast<int>(rows.size());
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n + 1; ++j) {
            // The matrix is indexed column first, row second, both from 1, so the right-hand side
            // of n unknowns sits in column n + 1.
            m.at(j, i) = rows[i - 1][j - 1];
        }
    }
}

TOOLKIT_TEST(Solver, SolvesSystemNeedingRowExchanges) {
    EquationMatrix m;
    // Solution (1, -2, 3); the first pivot is 0.
    Load(m, {{0.0, 2.0, 1.0, -1.0}, {1.0, 1.0, 1.0, 2.0}, {4.0, -1.0, 2.0, 12.0}});
    Vector x{};
    Math::SOLVESIMUL(m, 3, x);
    EXPECT_NEAR(x[0], 1.0, 1e-12);
    EXPECT_NEAR(x[1], -2.0, 1e-12);
    EXPECT_NEAR(x[2], 3.0, 1e-12);
}

TOOLKIT_TEST(Solver, EqualPivotCandidatesKeepTheFirstRow) {
    EquationMatrix m;
    Load(m, {{1.0, 1.0, 3.0}, {-1.0, 1.0, 1.0}});
    Vector x{};
    Math::SOLVESIMUL(m, 2, x);
    // |1| and |-1| tie: no exchange, so row 1 stays on top.
    EXPECT_EQ(m.at(1, 1), 1.0);
    // An exchange made in m would put row 2's right-hand side, 1, here.
    EXPECT_EQ(m.at(3, 1), 3.0);
    EXPECT_NEAR(x[0], 1.0, 1e-12);
    EXPECT_NEAR(x[1], 2.0, 1e-12);
}

TOOLKIT_TEST(Solver, RefusesSingularAndOversizedSystems) {
    EquationMatrix m;
    // Row 2 is twice row 1, so elimination leaves a second pivot of exactly 0.
    Load(m, {{1.0, 2.0, 3.0}, {2.0, 4.0, 6.0}});
    Vector x{};
    EXPECT_THROW(Math::SOLVESIMUL(m, 2, x), ToolkitError);
    EXPECT_THROW(Math::SOLVESIMUL(m, 0, x), ToolkitError);
    EXPECT_THROW(Math::SOLVESIMUL(m, MatrixUnknowns + 1, x), ToolkitError);
}

TOOLKIT_TEST(Solver, MatrixHoldsItsConfiguredUnknowns) {
    EquationMatrix m;
    // There is one column more than there are unknowns, for the right-hand side, but no extra row.
    EXPECT_NO_THROW(m.at(MatrixUnknowns + 1, MatrixUnknowns));
    EXPECT_THROW(m.at(MatrixUnknowns + 2, 1), ToolkitError);
    EXPECT_THROW(m.at(1, MatrixUnknowns + 1), ToolkitError);
}

TOOLKIT_TEST(Identification, FirstOrderEquations) {
    Vector y{};
    y[0] = 0.25;
    y[1] = 0.4;
    Math::CreateMatrix(1, 2.0F, y, M);
    // u*b1 = y(1); u*b1 - y(1)*a1 = y(2)
    EXPECT_EQ(M.at(1, 1), 2.0);
    EXPECT_EQ(M.at(2, 1), 0.0);
    EXPECT_EQ(M.at(3, 1), 0.25);
    EXPECT_EQ(M.at(1, 2), 2.0);
    EXPECT_EQ(M.at(2, 2), -0.25);
    EXPECT_EQ(M.at(3, 2), 0.4);
}

TOOLKIT_TEST(Identification, RecoversSecondOrderPlantFromStepResponse) {
    // y(i) = 1.5 y(i-1) - 0.56 y(i-2) + 0.1 u(i-1) + 0.05 u(i-2), step of 3 at i = 0.
    const float u = 3.0F;
    Vector y{};
    double y1 = 0.0;
    double y2 = 0.0;
    for (int i = 1; i <= 20; ++i) {
        // At i = 1 the term u(i-2) lies before the step and is 0, so y(1) = 0.3; at i = 2 it
        // counts and y(2) = 0.45 + 0.3 + 0.15 = 0.9.
        const double next = 1.5 * y1 - 0.56 * y2 + 0.1 * u + (i >= 2 ? 0.05 * u : 0.0);
        y[i - 1] = next;
        y2 = y1;
        y1 = next;
    }
    Math::CreateMatrix(2, u, y, M);
    // Order 2 has four unknowns, two for B and two for A, whose leading 1 is not solved for.
    Math::SOLVESIMUL(M, 4, Comtypes::V);
    Polynomium B;
    Polynomium A;
    Math::MakeSZSP(2, Comtypes::V, B, A);
    ExpectCoefficients(B, {0.1, 0.05}, 1e-9);
    ExpectCoefficients(A, {1.0, -1.5, 0.56}, 1e-9);
}

TOOLKIT_TEST(Identification, OrderMustFitTheMatrix) {
    const Vector y{};
    // An order n takes 2n unknowns: with 8 in the matrix, 4 is the highest order that fits and 5
    // would need 10.
    EXPECT_NO_THROW(Math::CreateMatrix(MatrixUnknowns / 2, 1.0F, y, M));
    EXPECT_THROW(Math::CreateMatrix(MatrixUnknowns / 2 + 1, 1.0F, y, M), ToolkitError);
    EXPECT_THROW(Math::CreateMatrix(0, 1.0F, y, M), ToolkitError);
}

struct DesignCase {
    const char* legend;
    Polynomium B, A, FZ, FP;
    std::vector<Root> placed;  // closed-loop poles asked for
    int order, filterOrder;
};

// Complex roots must come as adjacent conjugate pairs, since the second of a pair is skipped
// unread.
Polynomium FromRoots(const std::vector<Root>& roots) {
    Polynomium p = Polynomium::Neutral();
    for (std::size_t k = 0; k < roots.size(); ++k) {
        if (roots[k].imag() == 0.0) {
            Math::PolMul(p, Poly({1.0, -roots[k].real()}), p);
        } else {
            // The factor is z^2 - 2 Re(r) z + |r|^2, as std::norm is the squared magnitude: 0.6 +
            // 0.2j gives 1, -1.2, 0.4.
            Math::PolMul(p, Poly({1.0, -2.0 * roots[k].real(), std::norm(roots[k])}), p);
            ++k;  // its conjugate follows
        }
    }
    return p;
}

TOOLKIT_TEST(PolePlacement, ClosedLoopHasTheRequestedRoots) {
    const Root j(0.0, 1.0);
    const std::vector<DesignCase> cases = {
        {"integrating filter, square design", Poly({0.1, 0.05}), Poly({1.0, -1.6, 0.63}),
         Poly({1.0}), Poly({1.0, -1.0}), {0.5, 0.6 + 0.2 * j, 0.6 - 0.2 * j, 0.3}, 2, 2},
        {"fixed zero at -1, one additional closed-loop pole", Poly({0.2, 0.1}),
         Poly({1.0, -1.7, 0.72}), Poly({1.0, 1.0}), Poly({1.0, -1.0}), {0.4, 0.5, 0.55}, 2, 2},
        {"third-order plant", Poly({0.02, 0.05, 0.01}), Poly({1.0, -2.2, 1.57, -0.36}),
         Poly({1.0}), Poly({1.0, -1.0}),
         {0.3, 0.4 + 0.3 * j, 0.4 - 0.3 * j, 0.5}, 3, 2},
    };
    for (const DesignCase& c : cases) {
        const Polynomium clp = FromRoots(c.placed);
        Polynomium AZ, AP, ACLP;
        // The design must satisfy A*FP*AP + B*FZ*AZ = clp*ACLP, where ACLP takes up the poles that
        // were not asked for.
        Math::SolveUnknownFilter(c.order, c.filterOrder, c.FZ, c.FP, c.B, c.A, clp, AZ, AP, ACLP);
        EXPECT_EQ(AP.at(1), 1.0) << c.legend;
        EXPECT_EQ(ACLP.at(1), 1.0) << c.legend;
        // A*FP*AP + B*FZ*AZ, formed independently of the design's matrix.
        Polynomium left, right, t;
        Math::PolMul(c.A, c.FP, t);
        Math::PolMul(t, AP, left);
        Math::PolMul(c.B, c.FZ, t);
        Math::PolMul(t, AZ, t);
        ASSERT_GE(left.Degree, t.Degree) << c.legend;
        for (int k = 0; k <= t.Degree; ++k) {
            // Coefficients run from the highest power down, so equal powers line up from the end:
            // with degrees 4 and 3, k = 0 adds t.at(4) to left.at(5). The assertion above keeps
            // the index from dropping below 1.
            left.at(left.Degree + 1 - k) += t.at(t.Degree + 1 - k);
        }
        Math::PolMul(clp, ACLP, right);
        ExpectCoefficients(left, std::vector<double>(right.Coefficients.begin(),
                                                     right.Coefficients.begin() + right.Degree + 1),
                           1e-10);
        roots_type closedLoop, extra;
        Math::Find_Roots(left, closedLoop);
        Math::Find_Roots(ACLP, extra);
        // The loop's poles are those asked for plus the roots of ACLP. Their tolerance is wider
        // than that of the coefficients because roots react more strongly to rounding.
        std::vector<Root> expected = c.placed;
        for (const Root& r : RootsOf(extra)) {
            expected.push_back(r);
        }
        EXPECT_TRUE(SameRoots(RootsOf(closedLoop), expected, 1e-6)) << c.legend;
    }
}

TOOLKIT_TEST(PolePlacement, RefusesInconsistentOrOversizedDesigns) {
    Polynomium AZ, AP, ACLP;
    const Polynomium B = Poly({0.1, 0.05});
    const Polynomium A = Poly({1.0, -1.6, 0.63});
    const Polynomium one = Poly({1.0});
    const Polynomium integrator = Poly({1.0, -1.0});
    // Three closed-loop poles where the square design needs four.
    EXPECT_THROW(Math::SolveUnknownFilter(2, 2, one, integrator, B, A,
                                          Poly({1.0, -1.2, 0.47, -0.06}), AZ, AP, ACLP),
                 ToolkitError);
    // More unknowns than the matrix holds.
    EXPECT_THROW(Math::SolveUnknownFilter(MatrixUnknowns, 1, one, integrator, B, A,
                                          Poly({1.0, -1.0, 0.25}), AZ, AP, ACLP),
                 ToolkitError);
}

}  // namespace
}  // namespace toolkit_test
