#pragma once
#include <stdexcept>

namespace Comtypes {

// Raised where a value would leave the fixed capacities or a computation
// has no finite result; the runs report it as their exception flag.
class ToolkitError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace Comtypes
