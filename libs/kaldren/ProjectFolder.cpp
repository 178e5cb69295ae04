/*
 * Finds the project folder through PROJNAME.TXT and builds file paths inside it.
 * FromCurrentDirectory takes the first line, strips its line end and checks that it names a
 * directory before it constructs the object. Paths in the current directory and in the project
 * folder both come from Comtypes::FileInFolder.
 */
#include "libs/kaldren/ProjectFolder.h"

#include <filesystem>
#include <system_error>

#include "libs/kaldren/InputFile.h"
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
    // The error_code overload reports failure without throwing, so a path that cannot be examined
    // counts as no folder.
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

}  // namespace

std::string CurrentDirectoryFile(const std::string& name) { return Comtypes::FileInFolder(".", name); }

ProjectFolder ProjectFolder::FromCurrentDirectory() {
    InputFile file;
    if (!file.Read(CurrentDirectoryFile("PROJNAME.TXT"), InputFile::LargestText)) {
        throw RunError(file.Missing() ? "PROJNAME.TXT NOT FOUND" : "PROJNAME.TXT NOT READ: " + file.Reason());
    }
    const std::string text = file.TakeBytes();
    // Without a line feed, find returns npos and the whole text is taken as the name.
    std::string line = WithoutLineEnd(text.substr(0, text.find('\n')));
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
