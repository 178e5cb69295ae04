#include <gtest/gtest.h>

#include "tests/libs/kaldren/KaldrenRecipes.h"

namespace {

using namespace kaldren_test;

// The recipe library's first recipes, compiled at build time, design a
// stable position loop for the test plant without a warning.
TEST(ShippedRecipesTest, RecipeLibraryRecipesRunCleanOnASecondOrderPlant) {
    for (const char* name : {"Standard", "Soft"}) {
        SCOPED_TRACE(name);
        const fs::path library = fs::path(QV_BUILD_PROGRAM_DIR) / "RCPLIB";
        ASSERT_TRUE(fs::exists(library / (std::string(name) + ".txt")));
        ProjectSandbox sandbox;
        sandbox.PutFile("MEASDATA.TXT", kMeasurement);
        sandbox.PutFile("recipe.rcp", library / (std::string(name) + ".rcp"));
        EXPECT_EQ(RunRecipe(), 0) << sandbox.Warnings();
        const std::vector<std::int32_t> words = ReadWords(sandbox.Project() / "PARAMS.BIN");
        ASSERT_EQ(words.size(), 32U);
        EXPECT_GE(words[17], 32);
        EXPECT_LE(words[17], 32767);
    }
}

}  // namespace
