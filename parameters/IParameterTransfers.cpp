/*
 * Holds one process-wide pointer without owning it; the installer manages its lifetime.
 */
#include "parameters/IParameterTransfers.h"

namespace {
IParameterTransfers* installed = nullptr;
}

IParameterTransfers* ParameterTransfers() { return installed; }

void SetParameterTransfers(IParameterTransfers* transfers) { installed = transfers; }
