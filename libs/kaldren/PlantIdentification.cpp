/*
 * Sets up 2 * order equations from the measured response, solves them and unpacks the unknowns
 * into B and A, overwriting the toolkit's shared M and V on the way.
 */
#include "libs/kaldren/PlantIdentification.h"

#include <cmath>
#include <string>

#include "libs/kaldren/RunError.h"

namespace kaldren {

void IdentifyPlant(std::int32_t order, float u, const Comtypes::Vector& y, Comtypes::Polynomium& B,
                   Comtypes::Polynomium& A) {
    try {
        Math::CreateMatrix(order, u, y, Comtypes::M);
        Math::SOLVESIMUL(Comtypes::M, 2 * order, Comtypes::V);
    } catch (const Comtypes::ToolkitError&) {
        throw RunError("SINGULAR IDENTIFICATION: THE MEASUREMENT DETERMINES NO MODEL OF ORDER " +
                       std::to_string(order));
    }
    for (int k = 0; k < 2 * order; ++k) {
        // An ill-conditioned system can yield infinity or NaN without an exception, so the
        // solution is checked before B and A are built.
        if (!std::isfinite(Comtypes::V[k])) {
            throw RunError("IDENTIFICATION HAS NO FINITE SOLUTION");
        }
    }
    Math::MakeSZSP(order, Comtypes::V, B, A);
}

}  // namespace kaldren
