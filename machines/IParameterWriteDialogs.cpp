/*
 * Holds the installed dialogs as a plain pointer that is never deleted here and is null until set.
 */
#include "machines/IParameterWriteDialogs.h"

namespace {
IParameterWriteDialogs* installed = nullptr;
}

IParameterWriteDialogs* ParameterWriteDialogs() { return installed; }

void SetParameterWriteDialogs(IParameterWriteDialogs* dialogs) { installed = dialogs; }
