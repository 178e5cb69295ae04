/*
 * Finds the existing spelling of a file name in a folder, trying the exact name before listing the
 * entries.
 */
#include "libs/toolkit/ProjectFiles.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace Comtypes {

namespace {

bool SameNoCase(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // std::tolower is undefined for negative values, which a plain char can hold.
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace

std::string FileInFolder(const std::string& folder, const std::string& name) {
    namespace fs = std::filesystem;
    const fs::path exact = fs::path(folder) / name;
    std::error_code error;
    if (fs::exists(exact, error)) {
        return exact.string();
    }
    // A folder that cannot be listed ends the loop instead of throwing, and the exact path is
    // returned. Of several matches, the first one listed wins.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (SameNoCase(it->path().filename().string(), name)) {
            return it->path().string();
        }
    }
    return exact.string();
}

}  // namespace Comtypes
