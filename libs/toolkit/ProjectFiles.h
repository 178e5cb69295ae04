#pragma once
#include <string>

namespace Comtypes {

// The path to write `name` to in `folder`: an entry whose name matches it
// without regard to case when there is one, else folder/name.
std::string FileInFolder(const std::string& folder, const std::string& name);

}  // namespace Comtypes
