#pragma once
#include <array>

#include "libs/toolkit/EquationMatrix.h"
#include "libs/toolkit/Polynomium.h"
#include "libs/toolkit/ToolkitError.h"
#include "libs/toolkit/roots_type.h"
#include "platform/AtomicFileWriter.h"

// Module data shared by every routine of one library; the libraries are not
// re-entrant.
namespace Comtypes {

using Vector = std::array<double, 20>;  // element k is unknown k + 1

extern EquationMatrix M;
extern Vector V;
extern platform::AtomicFileWriter f;  // REPORT.TXT, opened and committed by the run
extern platform::AtomicFileWriter e;  // WARNERR.TXT, opened and committed by the run

// kaldren2 only: the phase near 98 Hz of the last frequency response, and
// the zero of the corrected plant model.
extern float Phase98;
extern float DefZero;

}  // namespace Comtypes
