#include <gtest/gtest.h>

#include <algorithm>

#include "tests/libs/kaldren/KaldrenRecipes.h"
#include "tests/support/FileSizeLimit.h"

namespace {

using namespace kaldren_test;

// A disk that fills while the report goes out: the run fails with its flag
// and a line, and the previous report is still whole.
TEST(WriteFailureTest, AReportThatCannotBeWrittenLeavesTheOldOne) {
    ProjectSandbox sandbox;
    sandbox.PutFile("MEASDATA.TXT", kMeasurement);
    sandbox.PutRecipe(DesignRecipe());
    ASSERT_EQ(RunRecipe(), 0);
    const std::string rootLoci = sandbox.Get("ROOTLOCI.TXT");
    ASSERT_GT(sandbox.Get("REPORT.TXT").size(), 2000U);
    ASSERT_LT(sandbox.Warnings().size(), 2000U);
    ASSERT_LT(rootLoci.size(), 2000U);
    sandbox.Put("REPORT.TXT", "the old report");
    sandbox.Put("ROOTLOCI.TXT", "the old root loci");

    const int flags = testing_support::WithFileSizeLimit(2000, [] { return std::min<int>(RunRecipe(), 255); });
    EXPECT_EQ(flags, 0x020);
    EXPECT_EQ(sandbox.Get("REPORT.TXT"), "the old report");
    EXPECT_EQ(sandbox.Get("ROOTLOCI.TXT"), rootLoci) << "what fits is written";
    EXPECT_TRUE(Contains(sandbox.Warnings(), "ERROR:  ERROR WRITING REPORT.TXT")) << sandbox.Warnings();
    for (const std::string& file : sandbox.AllFiles()) {
        EXPECT_EQ(file.find(".tmp"), std::string::npos) << file;
    }
}

}  // namespace
