#pragma once
#include <string>

namespace platform {

// Device path of COM<n>: $QV_COM<n>, else the setting PORTS/COM<n>,
// else /dev/ttyS<n-1>.
std::string ComPortPath(int number);

}  // namespace platform
