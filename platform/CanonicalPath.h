#pragma once
#include <string>

namespace platform {

// The one name of a file however it was reached: absolute, with "." and ".."
// resolved and every link followed, also one to a file not written yet, as a
// write through it would. What does not exist yet is kept as given. The
// windows tell by it whether a file is open already, and the file writer
// writes the file it names, so that the file checked is the file written.
std::string CanonicalPath(const std::string& path);

}  // namespace platform
