#pragma once
#include <string>

namespace kaldren {

// The project folder that the first line of PROJNAME.TXT in the current
// directory names; every project file lives in it.
class ProjectFolder {
public:
    // Throws RunError when PROJNAME.TXT is missing or names no folder.
    static ProjectFolder FromCurrentDirectory();

    const std::string& Path() const { return path_; }
    // The file's path in the folder, reusing an existing spelling of its name.
    std::string File(const std::string& name) const;

private:
    explicit ProjectFolder(std::string path) : path_(std::move(path)) {}
    std::string path_;
};

// A file of the current directory, reusing an existing spelling of its name.
std::string CurrentDirectoryFile(const std::string& name);

}  // namespace kaldren
