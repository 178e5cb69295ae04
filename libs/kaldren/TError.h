#pragma once
#include <cstdint>
#include <stdexcept>

namespace kaldren {

// An input file of the run is missing; the code is the flag the run
// returns. Its WARNERR line is written before it is raised.
class TError : public std::runtime_error {
public:
    explicit TError(std::int32_t code) : std::runtime_error("input file missing"), code_(code) {}
    std::int32_t Code() const { return code_; }

private:
    std::int32_t code_;
};

}  // namespace kaldren
