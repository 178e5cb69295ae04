#pragma once
#include <cstdint>

#include "libs/toolkit/Math.h"

namespace kaldren {

// B and A of the discrete plant whose step response of height u gives y.
// Throws RunError when the equations have no unique finite solution.
void IdentifyPlant(std::int32_t order, float u, const Comtypes::Vector& y, Comtypes::Polynomium& B,
                   Comtypes::Polynomium& A);

}  // namespace kaldren
