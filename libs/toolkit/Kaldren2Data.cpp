/*
 * Holds two shared floats, both 0 until set.
 */
#include "libs/toolkit/Comtypes.h"

namespace Comtypes {

float Phase98 = 0.0F;
float DefZero = 0.0F;

}  // namespace Comtypes
