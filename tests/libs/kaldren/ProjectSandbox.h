/*
 * Gives tests a throwaway project on disk, together with small readers for what the libraries
 * write into it. Constructing the sandbox makes the folders, moves the process into one of them
 * and writes the project name there; a test then puts in its inputs, runs a library and reads back
 * text or words. The current directory belongs to the whole process, so sandboxes must end in the
 * reverse order of their making.
 */
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "libs/quelt/quelt.h"

namespace kaldren_test {

namespace fs = std::filesystem;

inline std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The lines of a text with CR LF line ends.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // A lone LF does not split, and a final CR LF adds no empty line: "a\r\n\r\nb\r\n" gives "a",
    // "" and "b".
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    if (start < text.size()) {
        lines.push_back(text.substr(start));
    }
    return lines;
}

inline std::vector<std::int32_t> ReadWords(const fs::path& path) {
    const std::string bytes = ReadText(path);
    std::vector<std::int32_t> words;
    // One to three bytes left over at the end are dropped without notice.
    for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        std::uint32_t w = 0;
        // Lowest byte first in the file: 00 01 00 00 becomes 256. The unsigned cast keeps bytes
        // from 0x80 up from spreading their sign over the word.
        for (int b = 3; b >= 0; --b) {
            w = (w << 8) | static_cast<unsigned char>(bytes[i + b]);
        }
        words.push_back(static_cast<std::int32_t>(w));
    }
    return words;
}

// A current directory holding PROJNAME.TXT and a project folder beside
// it, both removed with the sandbox; the previous current directory comes
// back at the end.
class ProjectSandbox {
public:
    ProjectSandbox() {
        static int serial = 0;
        // The process id separates test programs running side by side, the serial the sandboxes
        // within one.
        root_ = fs::temp_directory_path() /
                ("qv_kaldren_" + std::to_string(::getpid()) + "_" + std::to_string(++serial));
        fs::remove_all(root_);
        fs::create_directories(Current());
        fs::create_directories(Project());
        previous_ = fs::current_path();
        fs::current_path(Current());
        SetProjectName(Project().string() + "\r\n");
    }
    ~ProjectSandbox() {
        std::error_code ignored;
        // The directory is left before it is deleted, and the error_code overloads keep a failure
        // here from throwing out of the destructor.
        fs::current_path(previous_, ignored);
        fs::remove_all(root_, ignored);
    }
    ProjectSandbox(const ProjectSandbox&) = delete;
    ProjectSandbox& operator=(const ProjectSandbox&) = delete;

    fs::path Root() const { return root_; }
    fs::path Current() const { return root_ / "cwd"; }
    fs::path Project() const { return root_ / "project"; }

    // QV writes the name in lower case; the libraries match either.
    void SetProjectName(const std::string& content) { WriteText(Current() / "projname.txt", content); }
    void RemoveProjectName() { fs::remove(Current() / "projname.txt"); }
    void Put(const std::string& name, const std::string& content) { WriteText(Project() / name, content); }
    void PutFile(const std::string& name, const fs::path& from) {
        fs::copy_file(from, Project() / name, fs::copy_options::overwrite_existing);
    }
    std::string Get(const std::string& name) const { return ReadText(Project() / name); }
    bool Has(const std::string& name) const { return fs::exists(Project() / name); }
    std::string Warnings() const { return ReadText(Current() / "WARNERR.TXT"); }

    // Compiles a recipe script into the project's recipe.rcp.
    void PutRecipe(const std::string& script) {
        // ASSERT_TRUE returns from this function alone; after a compile error the calling test
        // goes on without a new recipe.
        std::int32_t line = 0;
        char message[QueltErrorTextSize + 1] = {};
        ASSERT_TRUE(ParseFile(script.c_str(), (Project() / "recipe.rcp").c_str(), &line, message))
            << "line " << line << ": " << message;
    }

    // Every file under the root, relative to it.
    std::vector<std::string> AllFiles() const {
        std::vector<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(root_)) {
            if (entry.is_regular_file()) {
                files.push_back(fs::relative(entry.path(), root_).string());
            }
        }
        // Directory iteration has no set order, so sorting makes the result repeatable.
        std::sort(files.begin(), files.end());
        return files;
    }

private:
    fs::path root_;
    fs::path previous_;
};

// A parameterised case's name made of its legend.
template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name = info.param.name;
    // Test names may hold letters, digits and underscores: "recipe a device" becomes
    // "recipe_a_device". Legends that differ in punctuation alone would collide.
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

inline bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

}  // namespace kaldren_test
