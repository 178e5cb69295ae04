/*
 * Holds the library-wide matrix, vector and two output files.
 */
#include "libs/toolkit/Comtypes.h"

namespace Comtypes {

EquationMatrix M;
Vector V{};
platform::AtomicFileWriter f;
platform::AtomicFileWriter e;

}  // namespace Comtypes
