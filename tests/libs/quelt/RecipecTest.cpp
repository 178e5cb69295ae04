#include <cstdlib>
#include <string>

#include "tests/libs/quelt/QueltTest.h"

namespace quelt_test {
namespace {

const std::string kFixtures = std::string(QV_SOURCE_DIR) + "/tests/fixtures/libs/";

int RunRecipec(const std::string& arguments) {
    const int status = std::system((std::string(RECIPEC) + " " + arguments + " 2>/dev/null").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The build compiled the fixture with qv_compile_recipe; it must match what
// QV's own call makes of the same script.
TEST(Recipec, BuildTimeCompileMatchesParseFile) {
    const Compiled direct = Compile(ReadFile(kFixtures + "recipe_valid.txt"));
    ASSERT_TRUE(direct.ok) << direct.line << ": " << direct.message;
    EXPECT_EQ(ReadFile(BUILT_RECIPE), direct.bytes);
}

TEST(Recipec, FailedCompileLeavesNoOutput) {
    const std::string out = OutputPath();
    EXPECT_EQ(RunRecipec(kFixtures + "recipe_underdetermined.txt " + out), 1);
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_EQ(RunRecipec(kFixtures + "no-such-recipe.txt " + out), 1);
    EXPECT_EQ(RunRecipec(""), 2);
}

}  // namespace
}  // namespace quelt_test
