#pragma once
#include <string>

#include "libs/toolkit/Writes.h"

namespace kaldren {

// An integer right-aligned in `width` characters, the field growing when needed.
inline std::string Integer(long long value, int width) {
    return Writes::Fixed(static_cast<double>(value), width, 0);
}

}  // namespace kaldren
