/*
 * Keeps one program-wide pointer without owning it; a later install replaces it, null clears it.
 */
#include "tuning/operations/ICurrentFilterWindows.h"

namespace {

ICurrentFilterWindows* g_installed = nullptr;

}  // namespace

ICurrentFilterWindows* InstalledCurrentFilterWindows() { return g_installed; }

void InstallCurrentFilterWindows(ICurrentFilterWindows* windows) { g_installed = windows; }
