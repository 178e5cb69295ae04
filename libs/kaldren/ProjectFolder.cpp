#include "libs/kaldren/ProjectFolder.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "libs/kaldren/RunError.h"
#include "libs/toolkit/ProjectFiles.h"

namespace kaldren {

namespace {

// A line written on another system may keep its carriage return.
std::string WithoutLineEnd(std::string line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
        line.pop_back();
    }
    return line;
}

bool IsFolder(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

}  // namespace

std::string CurrentDirectoryFile(const std::string& name) { return Comtypes::FileInFolder(".", name); }

ProjectFolder ProjectFolder::FromCurrentDirectory() {
    std::ifstream in(CurrentDirectoryFile("PROJNAME.TXT"), std::ios::binary);
    if (!in) {
        throw RunError("PROJNAME.TXT NOT FOUND");
    }
    std::string line;
    std::getline(in, line);
    line = WithoutLineEnd(line);
    // An empty name would put the project files at the file-system root.
    if (line.empty()) {
        throw RunError("PROJNAME.TXT NAMES NO PROJECT FOLDER");
    }
    if (!IsFolder(line)) {
        throw RunError("PROJECT FOLDER NOT FOUND: " + line);
    }
    return ProjectFolder(line);
}

std::string ProjectFolder::File(const std::string& name) const {
    return Comtypes::FileInFolder(path_, name);
}

}  // namespace kaldren
