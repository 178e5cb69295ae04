#pragma once
#include <array>
#include <cstdint>

#include "libs/toolkit/Polynomium.h"

namespace Comtypes {

inline constexpr int MaxFactors = 12;

// A polynomial as a product of first- and second-order factors.
struct roots_type {
    std::int32_t Count = 0;
    std::array<Polynomium, MaxFactors> Factors{};

    // Factor k, 1-based.
    Polynomium& at(int k);
    const Polynomium& at(int k) const;

    // Throws when the list is full.
    void Append(const Polynomium& factor);
};

}  // namespace Comtypes
