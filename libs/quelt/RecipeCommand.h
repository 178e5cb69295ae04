#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace quelt {

// The keywords of the script language; each code is also the command word
// of the compiled recipe.
enum class RecipeCommand : std::int32_t {
    Ident = 100,
    Reduce = 101,
    Filter = 102,
    PlaceZ = 103,
    PlaceP = 104,
    PlaceR = 105,
    QueltP = 106,
    QueltZ = 107,
    AdjKvOut = 108,
    AdjGear1 = 109,
    Solve = 110,
    Split = 111,
    DampOsc = 112,
    QueltM = 113,
    ExpectZ = 114,
    ExpectP = 115,
    User = 200,
    End = 999,
};

// The command a word names, matched without regard to case.
std::optional<RecipeCommand> KeywordCommand(std::string_view word);

}  // namespace quelt
