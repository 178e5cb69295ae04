/*
 * Checks what the built library offers to its callers: the names that nm finds defined in its
 * dynamic symbol table, and the version number it returns.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <set>
#include <string>

#include "libs/kaldren/kaldren.h"

namespace {

std::set<std::string> DefinedSymbols(const std::string& library) {
    const std::string command = "nm -D --defined-only --format=posix '" + library + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::set<std::string> names;
    std::array<char, 1024> line{};
    // If the command cannot be started or prints nothing, the set stays empty and the comparison
    // fails.
    while (pipe && std::fgets(line.data(), line.size(), pipe.get()) != nullptr) {
        const std::string text(line.data());
        names.insert(text.substr(0, text.find(' ')));
    }
    return names;
}

TEST(KaldrenLibrary, ExportsExactlyItsFourFunctions) {
    EXPECT_EQ(DefinedSymbols(KALDREN_LIBRARY),
              (std::set<std::string>{"SysIdent", "UserMeasParm", "Exec_Recipe", "GetVersionNr"}));
}

TEST(KaldrenLibrary, VersionIs18) { EXPECT_EQ(GetVersionNr(), 18); }

}  // namespace
