#pragma once
#include <gtest/gtest.h>

#include <complex>
#include <vector>

#include "libs/toolkit/Math.h"

// Both configurations run the same cases; suite names carry the number of
// unknowns so the two test programs stay apart in CTest.
#define TOOLKIT_CAT_(a, b) a##b
#define TOOLKIT_CAT(a, b) TOOLKIT_CAT_(a, b)
#define TOOLKIT_TEST(suite, name) TEST(TOOLKIT_CAT(suite, QV_TOOLKIT_UNKNOWNS), name)

namespace toolkit_test {

using Comtypes::Polynomium;
using Comtypes::roots_type;
using Root = std::complex<double>;

inline Polynomium Poly(std::initializer_list<double> c) { return Polynomium::Of(c); }

inline roots_type List(std::initializer_list<Polynomium> factors) {
    roots_type r;
    for (const Polynomium& f : factors) {
        r.Append(f);
    }
    return r;
}

// The roots a factor list stands for.
inline std::vector<Root> RootsOf(const roots_type& roots) {
    std::vector<Root> out;
    for (int k = 1; k <= roots.Count; ++k) {
        const Polynomium& f = roots.at(k);
        if (f.Degree == 1) {
            out.emplace_back(-f.at(2) / f.at(1), 0.0);
            continue;
        }
        const Root disc = std::sqrt(Root(f.at(2) * f.at(2) - 4.0 * f.at(1) * f.at(3)));
        out.push_back((-f.at(2) + disc) / (2.0 * f.at(1)));
        out.push_back((-f.at(2) - disc) / (2.0 * f.at(1)));
    }
    return out;
}

// True when both are the same multiset of roots within tol; the message
// names the first root left unmatched.
inline testing::AssertionResult SameRoots(std::vector<Root> found, const std::vector<Root>& expected,
                                          double tol) {
    if (found.size() != expected.size()) {
        return testing::AssertionFailure()
               << found.size() << " roots found, " << expected.size() << " expected";
    }
    for (const Root& want : expected) {
        auto best = found.end();
        for (auto it = found.begin(); it != found.end(); ++it) {
            if (best == found.end() || std::abs(*it - want) < std::abs(*best - want)) {
                best = it;
            }
        }
        if (std::abs(*best - want) > tol) {
            return testing::AssertionFailure() << "root " << want << " not found; nearest " << *best;
        }
        found.erase(best);
    }
    return testing::AssertionSuccess();
}

inline void ExpectCoefficients(const Polynomium& p, const std::vector<double>& expected,
                               double tol) {
    ASSERT_EQ(p.Degree + 1, static_cast<int>(expected.size()));
    for (int k = 1; k <= p.Degree + 1; ++k) {
        EXPECT_NEAR(p.at(k), expected[k - 1], tol) << "coefficient " << k;
    }
}

}  // namespace toolkit_test
