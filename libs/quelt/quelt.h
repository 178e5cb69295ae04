#pragma once
#include <cstdint>

// The recipe-script compiler, libquelt.so.
extern "C" {

// Size the caller's errorText must have: every message with its NUL fits.
inline constexpr int QueltErrorTextSize = 60;

// Compiles the NUL-terminated recipe script sourceText into the compiled
// recipe at outputPath (replaced). On an error answers false, sets
// *errorLine to its line (from 1) and, when errorText is not null, copies the
// message with its NUL into it, at most QueltErrorTextSize characters; the
// output file stays as far as it was written. On success neither is touched.
bool ParseFile(const char* sourceText, const char* outputPath, std::int32_t* errorLine,
               char* errorText);
}
