/*
 * Numbers the commands that RecipeInterpreter takes from a recipe, so changing a value changes
 * what existing recipes do.
 */
#pragma once
#include <cstdint>

// Command words of a compiled recipe.
namespace kaldren::RecipeCodes {

// Ident, the Quelt and Adj codes, User and End are not in ExecuteShared's switch and go to the
// library's own Execute.
inline constexpr std::int32_t Ident = 100;
inline constexpr std::int32_t Reduce = 101;
inline constexpr std::int32_t Filter = 102;
inline constexpr std::int32_t PlaceZ = 103;
inline constexpr std::int32_t PlaceP = 104;
inline constexpr std::int32_t PlaceR = 105;
inline constexpr std::int32_t QueltP = 106;
inline constexpr std::int32_t QueltZ = 107;
inline constexpr std::int32_t AdjKvout = 108;
inline constexpr std::int32_t AdjGear1 = 109;
inline constexpr std::int32_t Solve = 110;
inline constexpr std::int32_t Split = 111;
inline constexpr std::int32_t DampOsc = 112;
inline constexpr std::int32_t QueltM = 113;
inline constexpr std::int32_t ExpectZ = 114;
inline constexpr std::int32_t ExpectP = 115;
inline constexpr std::int32_t User = 200;
// RunCommands returns after this code, once Execute has been given it.
inline constexpr std::int32_t End = 999;

}  // namespace kaldren::RecipeCodes
