/*
 * Brackets a run: its files are opened at the start, and whatever it throws is turned into flag
 * bits before they are closed. StartRun reports a missing recipe by throwing, so it belongs inside
 * the callable handed to GuardedRun.
 */
#include "libs/kaldren/RunGuard.h"

#include <exception>

#include "libs/kaldren/TError.h"
#include "libs/kaldren/TuneFlags.h"

namespace kaldren {

ProjectFolder StartRun(RunReport& report, RecipeReader& recipe, std::int32_t missingRecipeCode) {
    ProjectFolder project = ProjectFolder::FromCurrentDirectory();
    report.Open(project.Path(), project.File("REPORT.TXT"));
    const std::string path = project.File("RECIPE.RCP");
    if (!recipe.Open(path)) {
        report.Warn(recipe.Refusal("ERROR:  FILE NOT FOUND:  " + path));
        throw TError(missingRecipeCode);
    }
    recipe.SkipHeader();
    return project;
}

std::uint16_t GuardedRun(RunReport& report, const std::function<void()>& run) {
    try {
        run();
    } catch (const TError& missing) {
        // This handler must stand ahead of std::exception, the base of TError, or a missing input
        // would set the Exception bit; code 256 becomes 0x100.
        report.AddFlag(static_cast<std::uint16_t>(missing.Code()));
    } catch (const std::exception& failure) {
        report.AddFlag(TuneFlags::Exception);
        report.Fail(failure.what());
    } catch (...) {
        report.AddFlag(TuneFlags::Exception);
        report.Fail("UNEXPECTED FAILURE");
    }
    report.CloseAll();
    return report.Flags();
}

}  // namespace kaldren
