#include "libs/toolkit/Comtypes.h"

namespace Comtypes {

EquationMatrix M;
Vector V{};
AtomicFileWriter f;
AtomicFileWriter e;

}  // namespace Comtypes
