#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "libs/toolkit/Polynomium.h"

namespace kaldren {

class RunReport;

// The controller words a run leaves in PARAMS.BIN, little-endian int32.
class ParameterImage {
public:
    explicit ParameterImage(std::size_t words) : words_(words, 0) {}

    std::int32_t& operator[](std::size_t word) { return words_.at(word); }
    std::int32_t operator[](std::size_t word) const { return words_.at(word); }

    // round(scale * c) when |c| < limit; otherwise 0, with the
    // out-of-range flag and its line.
    static std::int32_t Quantised(double c, double scale, double limit, RunReport& report);
    // Whether p's degree fits its group of words; a longer polynomial would
    // spill into the next group, so it is refused as out of range.
    static bool Fits(const Comtypes::Polynomium& p, int lowest, int highest, RunReport& report);
    // To nearest, halves to even; throws RunError outside the int32 range.
    static std::int32_t Round(double value);

    // Throws RunError when the file cannot be written.
    void Write(const std::string& path) const;

private:
    std::vector<std::int32_t> words_;
};

}  // namespace kaldren
