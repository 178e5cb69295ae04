#pragma once
#include <stdexcept>

namespace kaldren {

// A run cannot go on: unreadable or malformed input, or a design the data
// cannot carry. The export turns it into the exception flag and a line.
class RunError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace kaldren
