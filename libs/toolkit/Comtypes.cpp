#include "libs/toolkit/Comtypes.h"

namespace Comtypes {

EquationMatrix M;
Vector V{};
std::ofstream f;
std::ofstream e;

}  // namespace Comtypes
