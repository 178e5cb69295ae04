/*
 * Works on lists of first- and second-order factors: multiplies them out, removes them, cancels a
 * zero against a pole and picks the factor nearest to a wanted one. RemoveRoot keeps a list
 * without gaps, and Reduce and SplitOut use it to shorten theirs. The searches keep the smallest
 * distance so far and replace it just for a smaller one, so the earlier candidate wins a tie. Two
 * checks on whole polynomials close the set.
 */
#include <array>
#include <cmath>

#include "libs/toolkit/Math.h"

namespace Math {

using Comtypes::ToolkitError;

namespace {

constexpr int kReduceCapacity = 10;

struct Point {
    float re = 0.0F;
    float im = 0.0F;
};

// The point Reduce compares; a quadratic with two real roots gets a
// non-zero imaginary part too.
Point ReducePoint(const Polynomium& factor) {
    if (factor.Degree == 2) {
        const double c2 = factor.at(2);
        const double c3 = factor.at(3);
        return {static_cast<float>(-c2 / 2.0),
                static_cast<float>(std::sqrt(std::abs(c2 * c2 - 4.0 * c3)) / 2.0)};
    }
    return {static_cast<float>(-factor.at(2)), 0.0F};
}

void CheckReduceList(const roots_type& list) {
    if (list.Count < 1 || list.Count > kReduceCapacity) {
        throw ToolkitError("reduction needs 1 to 10 factors per list");
    }
}

// A pair keeps the root that is left when its partner cancels against
// `other`; a real factor goes.
void CancelOne(roots_type& list, int k, const Point& own, const Point& other) {
    if (own.im == 0.0F) {
        RemoveRoot(list, k);
        return;
    }
    // The pair's roots add up to 2 * own.re, so taking away the cancelled root leaves the other.
    // Roots 0.5 and 0.4 give own.re 0.45; cancelled against 0.4, the new coefficient is 0.4 - 0.9
    // = -0.5, the factor of root 0.5.
    list.at(k) = Polynomium::Of({1.0, static_cast<double>(other.re) - 2.0 * own.re});
}

}  // namespace

void MulRoots(float gain, const roots_type& roots, Polynomium& out) {
    // The copy lets out be one of the factors in roots. An empty list leaves the gain alone as the
    // product.
    const roots_type factors = roots;
    Polynomium product = Polynomium::Of({gain});
    for (int k = 1; k <= factors.Count; ++k) {
        PolMul(product, factors.at(k), product);
    }
    out = product;
}

void RemoveRoot(roots_type& roots, std::int32_t k) {
    // An index of 0 means nothing to remove; SplitOut passes it for a partner it did not use.
    if (k < 1) {
        return;
    }
    roots.at(k);  // refuses an index past the list
    for (int i = k; i < roots.Count; ++i) {
        roots.at(i) = roots.at(i + 1);
    }
    roots.Factors[roots.Count - 1] = Polynomium{};
    --roots.Count;
}

// Cancels the closest zero and pole, then tells whether they lay within tolerance. The lists are
// changed whatever the answer, so a caller that wants the old ones on false must keep copies. Both
// lists need at least one factor on entry and may be empty afterwards.
bool Reduce(roots_type& zeros, roots_type& poles, float tolerance) {
    CheckReduceList(zeros);
    CheckReduceList(poles);
    std::array<Point, kReduceCapacity> zeroPoints{};
    std::array<Point, kReduceCapacity> polePoints{};
    for (int i = 1; i <= zeros.Count; ++i) {
        zeroPoints[i - 1] = ReducePoint(zeros.at(i));
    }
    for (int j = 1; j <= poles.Count; ++j) {
        polePoints[j - 1] = ReducePoint(poles.at(j));
    }
    float smallest = 1000.0F;
    int bestZero = 1;
    int bestPole = 1;
    for (int i = 1; i <= zeros.Count; ++i) {
        for (int j = 1; j <= poles.Count; ++j) {
            const Point& z = zeroPoints[i - 1];
            const Point& p = polePoints[j - 1];
            const auto distance = static_cast<float>(std::hypot(z.re - p.re, z.im - p.im));
            if (distance < smallest) {
                smallest = distance;
                bestZero = i;
                bestPole = j;
            }
        }
    }
    const Point z = zeroPoints[bestZero - 1];
    const Point p = polePoints[bestPole - 1];
    // Both calls use the points taken before any removal, so the first cancellation does not
    // affect the second.
    CancelOne(zeros, bestZero, z, p);
    CancelOne(poles, bestPole, p, z);
    return smallest < tolerance;
}

// Moves the factor nearest to target out of roots and into product. For a second-order target, two
// first-order factors multiplied together compete with the real second-order ones. When no
// candidate is nearer than 10000, nothing leaves roots and product is multiplied by the neutral
// polynomial.
void SplitOut(const Polynomium& target, roots_type& roots, Polynomium& product) {
    const Polynomium wanted = target;
    double bestDistance = 10000.0;
    Polynomium best = Polynomium::Neutral();
    int bestI = 0;
    int bestJ = 0;
    auto consider = [&](const Polynomium& candidate, int i, int j) {
        const double distance = PolDist(wanted, candidate);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = candidate;
            bestI = i;
            bestJ = j;
        }
    };
    for (int i = 1; i <= roots.Count; ++i) {
        const Polynomium& factor = roots.at(i);
        if (wanted.Degree == 1 && factor.Degree == 1) {
            consider(factor, i, 0);
        }
        if (wanted.Degree == 2 && factor.Degree == 2) {
            consider(factor, i, 0);
        }
        if (wanted.Degree == 2 && factor.Degree == 1) {
            for (int j = i + 1; j <= roots.Count; ++j) {
                if (roots.at(j).Degree == 1) {
                    Polynomium pair;
                    PolMul(factor, roots.at(j), pair);
                    consider(pair, i, j);
                }
            }
        }
    }
    // The partner has the higher index, so it goes first; removing bestI first would shift it down
    // by one.
    RemoveRoot(roots, bestJ);
    RemoveRoot(roots, bestI);
    PolMul(product, best, product);
}

void FindOsc(const Polynomium& target, const roots_type& roots, Polynomium& found) {
    const Polynomium wanted = target;
    // Copied because found is overwritten before the search and may be the target or a factor of
    // this list. Without a second-order factor near enough, found stays z squared.
    const roots_type factors = roots;
    double bestDistance = 10000.0;
    found = Polynomium::Of({1.0, 0.0, 0.0});
    for (int k = 1; k <= factors.Count; ++k) {
        if (factors.at(k).Degree != 2) {
            continue;
        }
        const double distance = PolDist(wanted, factors.at(k));
        if (distance < bestDistance) {
            bestDistance = distance;
            found = factors.at(k);
        }
    }
}

bool WarnErr(const Polynomium& p) {
    if (p.Degree <= 0) {
        return false;
    }
    roots_type roots;
    Find_Roots(p, roots);
    for (int k = 1; k <= roots.Count; ++k) {
        const Polynomium& factor = roots.at(k);
        // With leading coefficient 1, the last coefficient is the root's magnitude for a
        // first-order factor and its square for a complex pair: 0.8 +- 0.7i gives 0.64 + 0.49 =
        // 1.13 and answers true. The margin lets a root on the circle itself pass.
        if (std::abs(factor.at(factor.Degree + 1)) > 1.001) {
            return true;
        }
    }
    return false;
}

bool SignErr(const Polynomium& p) { return p.SumOfCoefficients() <= 0.0; }

}  // namespace Math
