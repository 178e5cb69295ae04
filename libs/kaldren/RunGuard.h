#pragma once
#include <cstdint>
#include <functional>

#include "libs/kaldren/ProjectFolder.h"
#include "libs/kaldren/RecipeReader.h"
#include "libs/kaldren/RunReport.h"

namespace kaldren {

// Runs one tuning run so that no failure leaves the library: a missing
// input adds its code, any other failure the exception flag and a line.
// Closes the run's files and answers its flags.
std::uint16_t GuardedRun(RunReport& report, const std::function<void()>& run);

// Starts a run: the project folder, the report and warnings files, and the
// project's compiled recipe past its header. A missing recipe gets its
// line and raises TError with missingRecipeCode.
ProjectFolder StartRun(RunReport& report, RecipeReader& recipe, std::int32_t missingRecipeCode);

}  // namespace kaldren
