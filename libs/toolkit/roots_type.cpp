/*
 * Guards the fixed list of factors: reading stops at the factors in use, appending at the
 * capacity.
 */
#include "libs/toolkit/roots_type.h"

#include <string>

#include "libs/toolkit/ToolkitError.h"

namespace Comtypes {

namespace {

int IndexOf(int k, int count) {
    // Count is a public field, so it is checked before k is measured against it; a count of 15
    // would otherwise admit k = 13.
    if (count < 0 || count > MaxFactors) {
        throw ToolkitError("factor count " + std::to_string(count) + " out of range");
    }
    if (k < 1 || k > count) {
        throw ToolkitError("factor index " + std::to_string(k) + " out of range");
    }
    return k - 1;
}

}  // namespace

Polynomium& roots_type::at(int k) { return Factors[IndexOf(k, Count)]; }

const Polynomium& roots_type::at(int k) const { return Factors[IndexOf(k, Count)]; }

void roots_type::Append(const Polynomium& factor) {
    if (Count < 0 || Count >= MaxFactors) {
        throw ToolkitError("more than 12 factors");
    }
    Factors[Count++] = factor;
}

}  // namespace Comtypes
