#pragma once
#include <cstdint>
#include <vector>

#include "tools/qvcgen/QvcSource.h"

// Writes a source as a command-list file of format version 6.
std::vector<std::uint8_t> WriteQvcFile(const QvcSource& source);
