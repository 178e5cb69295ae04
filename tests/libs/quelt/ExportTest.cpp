/*
 * Runs nm over the built quelt library and checks that ParseFile is the one dynamic symbol it
 * defines, so a symbol too many fails as surely as a missing one.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <set>
#include <string>

namespace {

TEST(QueltLibrary, ExportsExactlyParseFile) {
    const std::string command =
        std::string("nm -D --defined-only --format=posix '") + QUELT_LIBRARY + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> names;
    std::array<char, 512> line{};
    while (std::fgets(line.data(), line.size(), pipe.get()) != nullptr) {
        const std::string text(line.data());
        // The posix format puts the name first, up to a space.
        names.insert(text.substr(0, text.find(' ')));
    }
    EXPECT_EQ(names, std::set<std::string>{"ParseFile"});
}

}  // namespace
