// A library built as Kaldren or kaldren2 builds the toolkit: the toolkit
// inside, its exports named by a version script.
#include "libs/toolkit/Comtypes.h"

// Swaps the library's own V[0]; another library's copy must stay apart.
extern "C" [[gnu::visibility("default")]] double ProbeSwap(double value) {
    const double old = Comtypes::V[0];
    Comtypes::V[0] = value;
    return old;
}

// The unknowns the equation matrix accepts, found through the toolkit's own code.
extern "C" [[gnu::visibility("default")]] int ProbeUnknowns() {
    int n = 0;
    try {
        while (n < 64) {
            Comtypes::M.at(1, n + 1);
            ++n;
        }
    } catch (const Comtypes::ToolkitError&) {
    }
    return n;
}
