/*
 * Exports the library's C entry points, which work on files in the project folder and return plain
 * numbers. SysIdent identifies a plant from the measurement file and packs its factors into the
 * caller's arrays. UserMeasParm reads only the settings out of the recipe, while Exec_Recipe runs
 * the whole of it. SysIdent and UserMeasParm catch every exception themselves, since none may
 * cross into a C caller; Exec_Recipe runs under GuardedRun.
 */
#include <algorithm>
#include <array>
#include <bit>

#include "libs/kaldren/InputFile.h"
#include "libs/kaldren/KaldrenMeasData.h"
#include "libs/kaldren/KaldrenRun.h"
#include "libs/kaldren/PlantIdentification.h"
#include "libs/kaldren/ProjectFolder.h"
#include "libs/kaldren/RecipeCodes.h"
#include "libs/kaldren/RecipeReader.h"
#include "libs/kaldren/RunGuard.h"
#include "libs/kaldren/RunReport.h"
#include "libs/kaldren/TError.h"
#include "libs/kaldren/TuneFlags.h"
#include "libs/kaldren/kaldren.h"

namespace {

using namespace kaldren;
using Comtypes::Polynomium;
using Comtypes::roots_type;
using PackedRoots = std::array<std::int32_t, KaldrenPackedRootsWords>;

// Count, then per factor k words 1+4k.. its degree and coefficients.
void Pack(const Polynomium& p, PackedRoots& words) {
    roots_type roots;
    Math::Find_Roots(p, roots);
    words[0] = roots.Count;
    for (int k = 0; k < roots.Count; ++k) {
        // The roots count from 1 and the packed words from 0. Each factor takes four words, a
        // degree and up to three coefficients: for k = 1 the degree is in word 5 and a first
        // degree factor fills words 6 and 7, leaving word 8 alone.
        const Polynomium& factor = roots.at(k + 1);
        words[1 + 4 * k] = factor.Degree;
        for (int c = 1; c <= factor.Degree + 1; ++c) {
            // The word carries the bits of the float, not its rounded value: 1.0 is stored as
            // 1065353216. The receiver has to reinterpret it in the same way.
            words[1 + 4 * k + c] = std::bit_cast<std::int32_t>(static_cast<float>(factor.at(c)));
        }
    }
}

// Both arrays must hold KaldrenPackedRootsWords words, as they are read and written in full. The
// file is read before the order is checked, so an unread file is reported even when the order is
// out of range too.
std::uint16_t Identify(std::int32_t order, std::int32_t* numerator, std::int32_t* denominator) {
    const ProjectFolder project = ProjectFolder::FromCurrentDirectory();
    KaldrenMeasData meas;
    InputFile file;
    if (!KaldrenMeasData::Read(file, project.File("MEASDATA.TXT"), meas)) {
        return TuneFlags::FileNotFound;
    }
    if (order < 1 || order > KaldrenRun::HighestOrder) {
        return TuneFlags::Exception;
    }
    Polynomium B;
    Polynomium A;
    IdentifyPlant(order, meas.StepHeight(), meas.Response(), B, A);
    PackedRoots num;
    PackedRoots den;
    // Pack works on copies that start with the caller's words. Words it does not set keep their
    // values, and an exception during packing leaves both arrays untouched.
    std::copy_n(numerator, num.size(), num.begin());
    std::copy_n(denominator, den.size(), den.begin());
    Pack(B, num);
    Pack(A, den);
    std::copy(num.begin(), num.end(), numerator);
    std::copy(den.begin(), den.end(), denominator);
    return 0;
}

// Scans up to the End command and stores each setting as it comes, so a repeated command
// overwrites the earlier values.
void ReadSettings(RecipeReader& recipe, std::int32_t* user, std::int32_t* order,
                  std::int32_t* longestSampleTime, std::int32_t* intDiv) {
    recipe.SkipHeader();
    for (;;) {
        const std::int32_t code = recipe.ReadCommand();
        if (code == RecipeCodes::End) {
            return;
        }
        if (code == RecipeCodes::User) {
            recipe.ReadArgument();
            *user = recipe.Word();
        } else if (code == RecipeCodes::Ident) {
            // The order of this list is the order of the arguments in the recipe.
            std::int32_t* targets[] = {order, longestSampleTime, intDiv};
            for (std::int32_t* target : targets) {
                recipe.ReadArgument();
                *target = recipe.Word();
            }
        } else {
            // Passes over the arguments of other commands, which would otherwise be read as
            // command codes.
            recipe.SkipToLineEnd();
        }
    }
}

void RunRecipe(RunReport& report, const RecipeArguments& arguments) {
    RecipeReader recipe;
    const ProjectFolder project = StartRun(report, recipe, TuneFlags::RecipeNotFound);
    KaldrenRun run(project, recipe, report, arguments);
    // Complete needs the polynomials that the commands leave in run, so it comes second.
    run.RunCommands();
    run.Complete();
}

}  // namespace

extern "C" {

[[gnu::visibility("default")]] std::uint16_t SysIdent(std::int32_t order, std::int32_t* numerator,
                                                      std::int32_t* denominator) {
    if (numerator == nullptr || denominator == nullptr) {
        return TuneFlags::Exception;
    }
    try {
        return Identify(order, numerator, denominator);
    } catch (...) {
        return TuneFlags::Exception;
    }
}

[[gnu::visibility("default")]] std::int32_t UserMeasParm(std::int32_t* user, std::int32_t* order,
                                                         std::int32_t* longestSampleTime,
                                                         std::int32_t* intDiv) {
    // The return value is 0 here as well as after a full read; a caller can tell nothing from it.
    if (user == nullptr || order == nullptr || longestSampleTime == nullptr || intDiv == nullptr) {
        return 0;
    }
    try {
        const ProjectFolder project = ProjectFolder::FromCurrentDirectory();
        *user = 0;
        *order = 0;
        *longestSampleTime = 0;
        RecipeReader recipe;
        if (recipe.Open(project.File("RECIPE.RCP"))) {
            ReadSettings(recipe, user, order, longestSampleTime, intDiv);
        }
    } catch (...) {
        // The outputs stay as far as they were set.
    }
    return 0;
}

[[gnu::visibility("default")]] std::uint16_t Exec_Recipe(std::int32_t outLoopDiv, std::int32_t intDiv,
                                                         float prefilterFraction,
                                                         float overflowCorrection, std::int32_t gear1) {
    // Filled by position, so the order must match the fields of RecipeArguments.
    const RecipeArguments arguments{outLoopDiv, intDiv, prefilterFraction, overflowCorrection, gear1};
    RunReport report;
    return GuardedRun(report, [&] { RunRecipe(report, arguments); });
}

[[gnu::visibility("default")]] std::uint16_t GetVersionNr() { return 18; }
}
