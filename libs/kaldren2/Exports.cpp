/*
 * Exports the current-loop tuning call: under GuardedRun, ITune opens the recipe, runs its
 * commands and then completes the results. Complete works on what the commands left in the run
 * object, so it must follow RunCommands.
 */
#include "libs/kaldren/ProjectFolder.h"
#include "libs/kaldren/RecipeReader.h"
#include "libs/kaldren/RunGuard.h"
#include "libs/kaldren/RunReport.h"
#include "libs/kaldren2/Kaldren2Run.h"
#include "libs/kaldren2/kaldren2.h"

namespace {

using namespace kaldren;

// 256 is 0x100, the FileNotFound bit; a missing recipe and a missing measurement file share it
// here.
constexpr std::int32_t kMissingInput = 256;

void RunRecipe(RunReport& report, std::int32_t intDiv) {
    RecipeReader recipe;
    const ProjectFolder project = StartRun(report, recipe, kMissingInput);
    Kaldren2Run run(project, recipe, report, intDiv);
    run.RunCommands();
    run.Complete();
}

}  // namespace

extern "C" {

[[gnu::visibility("default")]] std::uint16_t GetVerNmb() { return 18; }

[[gnu::visibility("default")]] std::uint16_t ITune(std::int32_t intDiv) {
    RunReport report;
    return GuardedRun(report, [&] { RunRecipe(report, intDiv); });
}
}
